/*
 * Runs one top-level window as a form. The constructor creates the window, then the label
 * container on its handle, then has the controls built through the Build methods, and finally
 * moves the window into place. From then on WindowProc takes what the system sends, and the events
 * of labels, picture boxes and timers leave through Deliver. Unloading stops the timers, hides the
 * window and tells the run time, but does not destroy the window.
 */
#include "windows/forms/Win32Form.h"

#include "runtime/RuntimeError.h"
#include "windows/forms/Win32Fonts.h"
#include "windows/forms/Win32FormsRuntime.h"
#include "windows/forms/Win32Handle.h"
#include "windows/forms/Win32ImageList.h"
#include "windows/forms/Win32Label.h"
#include "windows/forms/Win32PictureBox.h"
#include "windows/forms/Win32Screen.h"
#include "windows/forms/Win32Surface.h"
#include "windows/forms/Win32Timer.h"

namespace {

// A small caption bar and a fixed frame, no system menu and so no buttons.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

}  // namespace

Win32Form::Win32Form(const FormLayout& layout, FormEventSink& sink, Win32FormsRuntime& runtime)
    : FormBase(layout, sink), runtime_(runtime) {
  // The 1 x 1 rectangle is a placeholder until Move below; the window must exist now because the
  // container and the timers take its handle.
  Create(kExStyle, kStyle, layout.Caption.c_str(), nullptr, RECT{0, 0, 1, 1});
  if (!Handle()) Raise(ErrorNumber::InvalidProcedureCall);
  const Win32Screen& screen = runtime_.Pixels();
  labels_ = std::make_unique<Win32Container>(
      Name(), Handle(), screen.TwipsPerPixelX(), screen.TwipsPerPixelY(),
      [&screen](POINT p) {
        // With 15 twips per pixel, the pixel (10, 4) becomes (150, 60), in the unit that ScaleMode
        // reports.
        return Win32Container::Units{static_cast<float>(p.x * screen.TwipsPerPixelX()),
                                     static_cast<float>(p.y * screen.TwipsPerPixelY())};
      },
      [this](const std::string& source, FormEvent event, const MouseArgs& args) {
        Deliver(source, event, args);
      });
  Build(layout, *labels_);
  const TwipsRect& design = layout.ClientRect;
  Move(design.Left, design.Top, design.Width, design.Height);
}

Win32Form::~Win32Form() {
  // The run time keeps a plain pointer to each form it created and walks them in End and
  // FormUnloaded, so it must drop this one before the pointer dangles.
  runtime_.Unregister(*this);
}

Control& Win32Form::BuildLabel(const ControlLayout& layout, Win32Container& container) {
  auto label = std::make_unique<Win32Label>(layout, container.Window(), runtime_.Pixels(),
                                            runtime_.Fonts().Font(layout.Font));
  Control& control = *label;
  container.Add(std::move(label));
  return control;
}

Win32Form::BuiltPicture Win32Form::BuildPictureBox(const ControlLayout& layout,
                                                   Win32Container& container) {
  pictures_.push_back(std::make_unique<Win32PictureBox>(
      layout, container.Window(), runtime_.Pixels(),
      [this](const std::string& source, FormEvent event, const MouseArgs& args) {
        Deliver(source, event, args);
      }));
  Win32PictureBox& picture = *pictures_.back();
  return BuiltPicture{picture, picture.Drawing(), picture.Labels()};
}

std::unique_ptr<Timer> Win32Form::BuildTimer(const ControlLayout& layout) {
  // Identifiers count from 1 in building order, and WM_TIMER brings them back in wParam, where
  // WindowProc looks them up.
  const UINT_PTR id = timers_.size() + 1;
  auto timer = std::make_unique<Win32Timer>(
      layout, Handle(), id, [this, name = layout.Name] { Deliver(name, FormEvent::Timer, {}); });
  timers_.push_back(timer.get());
  return timer;
}

std::unique_ptr<ImageList> Win32Form::BuildImageList(const ControlLayout& layout) {
  return std::make_unique<Win32ImageList>(layout);
}

int32_t Win32Form::hWnd() const {
  return HandleValue(Handle());
}

bool Win32Form::Visible() const {
  return IsWindowVisible(Handle());
}

void Win32Form::Show() {
  ShowWindow(Handle(), SW_SHOW);
}

void Win32Form::Hide() {
  ShowWindow(Handle(), SW_HIDE);
}

int32_t Win32Form::WindowState() const {
  if (IsIconic(Handle())) return WindowStates::vbMinimized;
  if (IsZoomed(Handle())) return WindowStates::vbMaximized;
  return WindowStates::vbNormal;
}

void Win32Form::WindowState(int32_t state) {
  switch (state) {
    case WindowStates::vbNormal:
      if (WindowState() == WindowStates::vbNormal) return;
      // Restoring shows the window; a hidden one stays hidden.
      if (Visible()) {
        ShowWindow(Handle(), SW_RESTORE);
      } else {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        ShowWindow(Handle(), SW_RESTORE);
        // The two calls above have made the window visible; this returns it to hidden.
        ShowWindow(Handle(), SW_HIDE);
      }
      break;
    case WindowStates::vbMinimized:
      ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case WindowStates::vbMaximized:
      ShowWindow(Handle(), SW_MAXIMIZE);
      break;
    default:
      Raise(ErrorNumber::InvalidProcedureCall);
  }
}

TwipsRect Win32Form::Rect() const {
  RECT frame;
  GetWindowRect(Handle(), &frame);
  return outer_.Reported(
      PixelRect{frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
      runtime_.Pixels().Scale());
}

void Win32Form::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width < 0 || height < 0) Raise(ErrorNumber::InvalidProcedureCall);
  // Stored before the call, because SetWindowPos sends messages to this window before it returns,
  // and Rect works from outer_.
  outer_ = OuterRect(TwipsRect{left, top, width, height}, runtime_.Pixels().Scale());
  const PixelRect& px = outer_.Pixels();
  SetWindowPos(Handle(), nullptr, px.X, px.Y, px.Width, px.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::SetFocus() {
  if (!Visible()) Raise(ErrorNumber::InvalidProcedureCall);
  SetForegroundWindow(Handle());
  ::SetFocus(Handle());
}

bool Win32Form::ProgramEnded() const {
  return runtime_.Ended();
}

void Win32Form::Unloaded() {
  StopTimers();
  Hide();
  // Comes last, as it posts the quit message that ends Run when no loaded form remains.
  runtime_.FormUnloaded(*this);
}

LRESULT Win32Form::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      for (Win32Timer* timer : timers_)
        if (timer->Id() == wParam) {
          // Returning right after the tick keeps the loop off timers_ once an event handler has
          // run; an unmatched identifier goes on to the base class.
          timer->Tick();
          return 0;
        }
      break;
    case WM_CLOSE:
      // Whoever asks, the form unloads; the window itself stays until the form goes.
      Unload();
      return 0;
    case WM_ENDSESSION:
      // wParam is zero when the end of the session was called off, and then the form stays loaded.
      if (wParam) Unload();
      return 0;
    default:
      if (message == runtime_.TaskbarCreatedMessage()) {
        runtime_.TaskbarCreated();
        return 0;
      }
      // labels_ is still null while the window is being created, and messages already arrive then.
      if (labels_ && labels_->Mouse(message, wParam, lParam)) return 0;
      break;
  }
  return Win32Window::WindowProc(message, wParam, lParam);
}

void Win32Form::Paint() {
  PaintBuffered([this](HDC buffer, const RECT& client) {
    // The background goes first and over the whole client area, since WM_ERASEBKGND draws nothing
    // and labels without a back colour let it show through.
    FillRect(buffer, &client, GetSysColorBrush(COLOR_BTNFACE));
    labels_->PaintLabels(buffer);
  });
}
