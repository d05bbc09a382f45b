#include "monitor/Main.h"

#include <cmath>
#include <set>

#include "monitor/MainLayout.h"
#include "monitor/WindowPlacement.h"
#include "runtime/Narrow.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeError.h"
#include "runtime/SkipMode.h"

namespace {

constexpr const char* kForm = "Main";
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0xFF0000;  // 0x00BBGGRR
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kRightButton = 2;
// The window stands this far above the screen's bottom edge, and at start-up this far from its
// right edge, where the work area leaves room for it.
constexpr int32_t kBottomGap = 450;
constexpr int32_t kRightGap = 20;

bool HidesOnClick(const std::string& source) {
  static const std::set<std::string> kHiding = {
      kForm,     "Picture1", "Picture2", "lblType", "Label7", "lblBPSs", "Label8",
      "lblSent", "Label9",   "lblBPSr",  "Label10", "Label4", "Label5"};
  return kHiding.contains(source);
}

int32_t Twips(int64_t value) {
  return Narrow<int32_t>(value);
}

std::unique_ptr<Form> Created(std::unique_ptr<Form> form) {
  if (!form) Raise(ErrorNumber::ObjectVariableNotSet);
  return form;
}

}  // namespace

Main::Main(MainPlatform platform)
    : forms_(platform.forms),
      getIfTable_(std::move(platform.getIfTable)),
      readCounters_(std::move(platform.readCounters)),
      mod_(std::move(platform.registry), platform.os, std::move(platform.setWindowPos)),
      form_(Created(forms_.CreateForm(MainLayout(), *this))),
      tray_(*form_, forms_, std::move(platform.shellNotifyIcon)) {}

Main::~Main() = default;

int Main::Run() {
  return forms_.Run(*form_);
}

void Main::OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) {
  // Only the window's own handlers show and hide it; a handler that fails still counts.
  struct Afterwards {
    Main& main;
    ~Afterwards() { main.HoldGraphWhileHidden(); }
  } afterwards{*this};
  const bool fromForm = source == kForm;
  switch (event) {
    case FormEvent::Load:
      if (fromForm) Form_Load();
      break;
    case FormEvent::QueryUnload:
      if (fromForm) Form_QueryUnload();
      break;
    case FormEvent::Unload:
      if (fromForm) Form_Unload();
      break;
    case FormEvent::Click:
      if (HidesOnClick(source)) Hide_me();
      break;
    case FormEvent::DblClick:
      if (fromForm) Form_DblClick();
      break;
    case FormEvent::MouseDown:
      if (fromForm) form_->WindowState(WindowStates::vbNormal);
      break;
    case FormEvent::MouseUp:
      if (source == "Label4") Label4_MouseUp(args.Button);
      break;
    case FormEvent::MouseMove:
      if (fromForm)
        Form_MouseMove(args);
      else if (source == "Label5")
        Label5Color(kBlue);
      else if (source == "Label4")
        Label5Color(kBlack);
      break;
    case FormEvent::Timer:
      if (source == "Timer1")
        Timer1_Timer();
      else if (source == "tmrGraph")
        tmrGraph_Timer();
      break;
  }
}

// Start-up. After the single-instance test every step runs with its failure ignored.
void Main::Form_Load() {
  // A test that cannot be made cannot rule out a running instance either.
  bool another = true;
  Skip([&] { another = forms_.PrevInstance(); });
  if (another) {
    End();
    return;
  }
  Skip([&] { form_->Hide(); });
  Skip([&] { Place(); });
  Skip([&] { Place(); });
  Skip([&] {
    IpHelper = std::make_shared<CIpHelper>(
        getIfTable_, readCounters_,
        [&forms = forms_](const std::string& prompt, const std::string& title) {
          forms.MsgBox(prompt, title);
        });
  });
  Skip([&] { mod_.EnumNetworkConnections(Ip(), Controls("lblType")); });
  tray_.Register(IpHelper.get());
  FillHistory();
  ConfigureGraph();
}

// One pass reads everything first and moves once; the second pass places by the size the first
// one set.
void Main::Place() {
  const Screen& screen = forms_.ScreenInfo();
  const TwipsRect outer = form_->Rect();
  const TwipsRect picture2 = Controls("Picture2").Rect();
  const TwipsRect picture1 = Controls("Picture1").Rect();
  const TwipsRect corner =
      WindowPlacement::BottomRight(screen, outer.Width, outer.Height, kRightGap, kBottomGap);
  form_->Move(corner.Left, corner.Top, Twips(int64_t{picture2.Left} + picture2.Width + 100),
              Twips(int64_t{picture1.Top} + picture1.Height + 400));
}

void Main::FillHistory() {
  constexpr int32_t kSize = TrafficSampler::kHistorySize;
  Skip([&] { History()->Add(0); });
  // A failing loop test lets the body run in skip mode; the bound keeps such a test from
  // looping for ever.
  for (int32_t n = 0; n < kSize && SkipTest([&] { return History()->Count() < kSize; }); ++n)
    Skip([&] { History()->Add(0); });
}

void Main::ConfigureGraph() {
  Skip([&] { Graph().PictureBox(form_->Picture("Picture2")); });
  Skip([&] { Graph().DataCollection(History()); });
  Skip([&] { Graph().GridColor(kWhite); });
  Skip([&] { Graph().GridVisible(false); });
  Skip([&] { Graph().PicForeground(kWhite); });
  Skip([&] { Graph().Draw(); });
}

// Never refuses: whoever asks, the window unloads.
void Main::Form_QueryUnload() {
  StopTimersAndRemoveIcon();
  Skip([&] { form_->Unload(); });
}

void Main::Form_Unload() {
  StopTimersAndRemoveIcon();
  Skip([&] { End(); });
}

void Main::StopTimersAndRemoveIcon() {
  Skip([&] { form_->Timers("tmrGraph").Enabled(false); });
  Skip([&] { form_->Timers("Timer1").Enabled(false); });
  Skip([&] { tray_.Remove(); });
}

void Main::End() {
  ended_ = true;
  forms_.End();
}

void Main::Label4_MouseUp(int16_t Button) {
  if (Button == kRightButton) Skip([&] { form_->Unload(); });
}

void Main::Hide_me() {
  form_->WindowState(WindowStates::vbNormal);
  form_->Hide();
}

void Main::Form_DblClick() {
  Skip([&] { form_->WindowState(WindowStates::vbNormal); });
  Skip([&] { form_->Show(); });
  BringToFront();
}

// Raised above ordinary windows and focused, without staying topmost.
void Main::BringToFront() {
  Skip([&] { mod_.SetTopMost(form_->hWnd(), true); });
  Skip([&] { form_->SetFocus(); });
  Skip([&] { mod_.SetTopMost(form_->hWnd(), false); });
}

void Main::Label5Color(uint32_t color) {
  Controls("Label5").ForeColor(color);
}

// Mouse moves over the window and the notification icon's callback: the icon's own mouse message
// arrives as x, in the window's unit.
void Main::Form_MouseMove(const MouseArgs& args) {
  Label5Color(kBlack);
  double x = args.X;
  if (form_->ScaleMode() != ScaleModes::vbPixels) x /= forms_.ScreenInfo().TwipsPerPixelX();
  const int32_t message = Narrow<int32_t>(std::nearbyint(x));
  if (message != static_cast<int32_t>(NotifyIcon::WM_LBUTTONDBLCLK)) return;
  if (!form_->Visible() || Minimized()) ShowFromIcon();
  BringToFront();
}

// A desktop may minimise a window that offers no minimising (show desktop, minimise all): such a
// window is as out of sight as a hidden one, and nothing but the icon can bring it back. A state
// that cannot be read counts as normal.
bool Main::Minimized() {
  bool minimized = false;
  Skip([&] { minimized = form_->WindowState() == WindowStates::vbMinimized; });
  return minimized;
}

// Right edge on the screen's right edge, 450 twips above its bottom (inside the work area), size
// kept; the graph is brought up to date before the window appears.
void Main::ShowFromIcon() {
  Skip([&] { form_->WindowState(WindowStates::vbNormal); });
  Skip([&] { Graph().Draw(); });
  Skip([&] {
    const TwipsRect outer = form_->Rect();
    const TwipsRect corner =
        WindowPlacement::BottomRight(forms_.ScreenInfo(), outer.Width, outer.Height, 0, kBottomGap);
    form_->Move(corner.Left, corner.Top, outer.Width, outer.Height);
  });
  Skip([&] { form_->Show(); });
}

// A failure escapes to the run time, which abandons the tick: History gains a sample only
// together with losing one.
void Main::Timer1_Timer() {
  tray_.RefreshTrayIcon(Ip());
  sampler_.AppendSample();
}

void Main::tmrGraph_Timer() {
  if (!form_->Visible()) return;
  CIpHelper& ip = Ip();
  const uint64_t s = ip.BytesSent();
  const uint64_t r = ip.BytesReceived();
  sampler_.Compare(s, r);
  Controls("lblBPSr").Caption(FormatDecimal(-sampler_.ReceivedDelta()));
  Controls("lblBPSs").Caption(FormatDecimal(-sampler_.SentDelta()));
  forms_.DoEvents();
  // A handler that ran meanwhile may have ended the program.
  if (ended_) return;
  Graph().Draw();
}

// A graph tick returns at once while the window is hidden, so its timer sleeps meanwhile, on its
// own schedule: a hidden window wakes the program only for the samples.
void Main::HoldGraphWhileHidden() {
  if (ended_) return;
  Skip([&] { form_->Timers("tmrGraph").Hold(!form_->Visible()); });
}

clsLineGraph& Main::Graph() {
  if (!mGraph) mGraph = std::make_unique<clsLineGraph>();
  return *mGraph;
}

CIpHelper& Main::Ip() {
  if (!IpHelper) Raise(ErrorNumber::ObjectVariableNotSet);
  return *IpHelper;
}
