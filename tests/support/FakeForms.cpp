#include "support/FakeForms.h"

#include <cstdio>

#include "runtime/RuntimeError.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

FakeControl::FakeControl(FakeForms& forms, const ControlLayout& layout)
    : name(layout.Name),
      caption(layout.Caption),
      foreColor(layout.ForeColor.value_or(FakeForms::kButtonText)),
      rect(layout.Rect),
      forms_(forms) {}

std::string FakeControl::Caption() const {
  return caption;
}

void FakeControl::Caption(const std::string& text) {
  forms_.log.push_back("Caption " + name + "=" + text);
  caption = text;
}

uint32_t FakeControl::ForeColor() const {
  return foreColor;
}

void FakeControl::ForeColor(uint32_t color) {
  forms_.log.push_back("ForeColor " + name + "=" + Hex(color));
  foreColor = color;
}

TwipsRect FakeControl::Rect() const {
  return rect;
}

FakeTimer::FakeTimer(FakeForms& forms, const ControlLayout& layout)
    : name(layout.Name),
      enabled(layout.Enabled),
      interval(layout.Interval),
      due(forms.now + layout.Interval),
      forms_(forms) {}

bool FakeTimer::Enabled() const {
  return enabled;
}

void FakeTimer::Enabled(bool on) {
  forms_.log.push_back("Enabled " + name + "=" + (on ? "1" : "0"));
  if (on && !enabled) due = forms_.now + interval;
  enabled = on;
}

int32_t FakeTimer::Interval() const {
  return interval;
}

FakeImageList::FakeImageList(FakeForms& forms, const ControlLayout& layout)
    : images(layout.Images), forms_(forms) {}

int32_t FakeImageList::Picture(int32_t index) const {
  forms_.FailIf("ImagePicture");
  if (index < 1 || index > Count()) Raise(ErrorNumber::ImageIndexOutOfBounds);
  return Handle(index);
}

int32_t FakeImageList::Count() const {
  return static_cast<int32_t>(images.size());
}

FakeForm::FakeForm(FakeForms& forms, const FormLayout& formLayout, FormEventSink& eventSink)
    : layout(formLayout), sink(eventSink), forms_(forms) {
  rect = layout.ClientRect;
  rect.Width += kFrameWidth;
  rect.Height += kFrameHeight;
  for (const ControlLayout& c : layout.Controls) {
    switch (c.Kind) {
      case ControlKind::Label:
        controls[c.Name] = std::make_unique<FakeControl>(forms, c);
        break;
      case ControlKind::PictureBox: {
        controls[c.Name] = std::make_unique<FakeControl>(forms, c);
        const int32_t tpp = forms.screen.twipsPerPixel;
        auto surface = std::make_shared<RecordingSurface>(c.Rect.Width / tpp, c.Rect.Height / tpp,
                                                          c.BorderStyle);
        surface->twipsPerPixel = tpp;
        if (c.BackColor) surface->BackColor(*c.BackColor);
        pictures[c.Name] = surface;
        break;
      }
      case ControlKind::Timer:
        timerList.push_back(std::make_unique<FakeTimer>(forms, c));
        timers[c.Name] = timerList.back().get();
        break;
      case ControlKind::ImageList:
        imageLists[c.Name] = std::make_unique<FakeImageList>(forms, c);
        break;
    }
  }
}

int32_t FakeForm::hWnd() const {
  forms_.FailIf("hWnd");
  return kHwnd;
}

bool FakeForm::Visible() const {
  forms_.FailIf("Visible");
  return visible;
}

void FakeForm::Show() {
  forms_.FailIf("Show");
  forms_.log.push_back("Show");
  visible = true;
}

void FakeForm::Hide() {
  forms_.FailIf("Hide");
  forms_.log.push_back("Hide");
  visible = false;
}

int32_t FakeForm::WindowState() const {
  return windowState;
}

void FakeForm::WindowState(int32_t state) {
  forms_.FailIf("WindowState");
  forms_.log.push_back("WindowState " + std::to_string(state));
  windowState = state;
}

TwipsRect FakeForm::Rect() const {
  forms_.FailIf("Rect");
  return rect;
}

void FakeForm::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  forms_.FailIf("Move");
  forms_.log.push_back("Move " + std::to_string(left) + " " + std::to_string(top) + " " +
                       std::to_string(width) + " " + std::to_string(height));
  rect = {left, top, width, height};
}

int32_t FakeForm::ScaleMode() const {
  return scaleMode;
}

void FakeForm::SetFocus() {
  forms_.FailIf("SetFocus");
  forms_.log.push_back("SetFocus");
}

void FakeForm::Unload() {
  forms_.log.push_back("Unload");
  if (unloading) return;
  unloading = true;
  forms_.Raise(layout.Name, FormEvent::QueryUnload);
  forms_.Raise(layout.Name, FormEvent::Unload);
}

Control& FakeForm::Controls(const std::string& name) {
  forms_.FailIf("Controls:" + name);
  auto found = controls.find(name);
  if (found == controls.end()) Raise(ErrorNumber::SubscriptOutOfRange);
  return *found->second;
}

std::shared_ptr<Surface> FakeForm::Picture(const std::string& name) {
  forms_.FailIf("Picture:" + name);
  auto found = pictures.find(name);
  if (found == pictures.end()) Raise(ErrorNumber::SubscriptOutOfRange);
  return found->second;
}

Timer& FakeForm::Timers(const std::string& name) {
  forms_.FailIf("Timers:" + name);
  auto found = timers.find(name);
  if (found == timers.end()) Raise(ErrorNumber::SubscriptOutOfRange);
  return *found->second;
}

ImageList& FakeForm::Images(const std::string& name) {
  forms_.FailIf("Images:" + name);
  auto found = imageLists.find(name);
  if (found == imageLists.end()) Raise(ErrorNumber::SubscriptOutOfRange);
  return *found->second;
}

std::unique_ptr<Form> FakeForms::CreateForm(const FormLayout& layout, FormEventSink& sink) {
  auto created = std::make_unique<FakeForm>(*this, layout, sink);
  form_ = created.get();
  return created;
}

int FakeForms::Run(Form&) {
  log.push_back("Run");
  Raise(form_->layout.Name, FormEvent::Load);
  return 0;
}

void FakeForms::End() {
  log.push_back("End");
  ended = true;
}

bool FakeForms::PrevInstance() {
  FailIf("PrevInstance");
  return prevInstance;
}

void FakeForms::DoEvents() {
  FailIf("DoEvents");
  log.push_back("DoEvents");
  if (onDoEvents) onDoEvents();
}

void FakeForms::MsgBox(const std::string& prompt, const std::string& title) {
  log.push_back("MsgBox " + prompt + " | " + title);
  if (onMsgBox) onMsgBox();
}

std::string FakeForms::DigitGroupSeparator() const {
  FailIf("DigitGroupSeparator");
  return groupSeparator;
}

const Screen& FakeForms::ScreenInfo() const {
  FailIf("ScreenInfo");
  return screen;
}

bool FakeForms::Raise(const std::string& source, FormEvent event, const MouseArgs& args) {
  if (ended || !form_) return false;
  try {
    form_->sink.OnEvent(source, event, args);
  } catch (const std::exception& e) {
    ++abandoned;
    lastAbandoned = e.what();
  } catch (...) {
    ++abandoned;
    lastAbandoned = "(not an exception)";
  }
  return true;
}

bool FakeForms::IconMessage(uint32_t message) {
  MouseArgs args;
  args.X = static_cast<float>(message) * static_cast<float>(screen.TwipsPerPixelX());
  return Raise(form_->layout.Name, FormEvent::MouseMove, args);
}

void FakeForms::CloseRequest() {
  if (ended) return;
  log.push_back("CloseRequest");
  form_->Unload();
}

bool FakeForms::Tick(const std::string& timer) {
  auto found = form_->timers.find(timer);
  if (found == form_->timers.end() || !found->second->enabled) return false;
  return Raise(timer, FormEvent::Timer);
}

void FakeForms::Advance(int64_t milliseconds) {
  const int64_t until = now + milliseconds;
  while (!ended) {
    FakeTimer* next = nullptr;
    for (const auto& t : form_->timerList)
      if (t->enabled && t->interval > 0 && t->due <= until && (!next || t->due < next->due))
        next = t.get();
    if (!next) break;
    now = next->due;
    next->due += next->interval;
    if (!next->held) Raise(next->name, FormEvent::Timer);
  }
  now = until;
}

void FakeForms::FailIf(const std::string& operation) const {
  if (failing.contains(operation)) ::Raise(ErrorNumber::InvalidProcedureCall);
}

std::vector<std::string> FakeForms::Actions(size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < log.size(); ++i)
    if (!log[i].starts_with("Caption ") && !log[i].starts_with("ForeColor ")) out.push_back(log[i]);
  return out;
}
