/*
 * Runs a form in memory, without a window system, under a clock that moves only when told to.
 * Calls that change the form or its controls append a line of text to one shared log and keep the
 * new value in plain fields, so a test can check both order and outcome. Events go the other way:
 * Raise, Tick and Advance deliver them to the form last created, so CreateForm must come before
 * Run or any tick. Operations named in `failing` raise an error instead of acting.
 */
#include "support/FakeForms.h"

#include <algorithm>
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

// Logged even when the text stays the same. Actions recognises these entries by their "Caption "
// prefix, so the two must change together.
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
  // Only switching from off to on restarts the wait. With an interval of 1000 started at 0,
  // enabling again at 400 leaves the tick at 1000, while off and on at 400 moves it to 1400.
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
  // Indexes start at 1: with three images, 0 and 4 both raise the error.
  if (index < 1 || index > Count()) Raise(ErrorNumber::ImageIndexOutOfBounds);
  return Handle(index);
}

int32_t FakeImageList::Count() const {
  return static_cast<int32_t>(images.size());
}

FakeForm::FakeForm(FakeForms& forms, const FormLayout& layout, FormEventSink& sink)
    : FormBase(layout, sink), forms_(forms), formName_(layout.Name) {
  rect = layout.ClientRect;
  rect.Width += kFrameWidth;
  rect.Height += kFrameHeight;
  // Comes last, when forms_ and the containers are ready for the Build functions below. In
  // FormBase's constructor virtual calls would not yet reach this class.
  Build(layout, formName_);
}

FakeControl& FakeForm::AddControl(const ControlLayout& layout) {
  auto control = std::make_unique<FakeControl>(forms_, layout);
  // Taken before the move, which empties `control`; the object itself stays where it is on the
  // heap.
  FakeControl& added = *control;
  controls.Add(layout.Name, std::move(control));
  return added;
}

Control& FakeForm::BuildLabel(const ControlLayout& layout, std::string&) {
  return AddControl(layout);
}

FakeForm::BuiltPicture FakeForm::BuildPictureBox(const ControlLayout& layout, std::string&) {
  FakeControl& control = AddControl(layout);
  const int32_t tpp = forms_.screen.twipsPerPixel;
  // Twips become whole pixels, rounded down: at 15 twips per pixel a width of 1000 gives 66.
  auto surface = std::make_shared<RecordingSurface>(layout.Rect.Width / tpp,
                                                    layout.Rect.Height / tpp, layout.BorderStyle);
  surface->twipsPerPixel = tpp;
  if (layout.BackColor) surface->BackColor(*layout.BackColor);
  surfaces.Add(layout.Name, surface);
  return BuiltPicture{control, surface, control.name};
}

std::unique_ptr<Timer> FakeForm::BuildTimer(const ControlLayout& layout) {
  auto timer = std::make_unique<FakeTimer>(forms_, layout);
  // A plain pointer beside the owning one that is returned, so it is good only while the receiver
  // keeps the timer alive.
  timers.Add(layout.Name, timer.get());
  return timer;
}

std::unique_ptr<ImageList> FakeForm::BuildImageList(const ControlLayout& layout) {
  return std::make_unique<FakeImageList>(forms_, layout);
}

bool FakeForm::ProgramEnded() const {
  return forms_.ended;
}

void FakeForm::Abandoned(const std::exception_ptr& error) {
  ++forms_.abandoned;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    forms_.lastAbandoned = e.what();
  } catch (...) {
    forms_.lastAbandoned = "(not an exception)";
  }
}

void FakeForm::Halt() {
  visible = false;
  // Sets the field directly and not through Enabled, so ending the program adds no "Enabled"
  // entries to the log.
  for (auto& [name, timer] : timers) timer->enabled = false;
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
  if (state < WindowStates::vbNormal || state > WindowStates::vbMaximized)
    Raise(ErrorNumber::InvalidProcedureCall);
  forms_.log.push_back("WindowState " + std::to_string(state));
  windowState = state;
}

TwipsRect FakeForm::Rect() const {
  forms_.FailIf("Rect");
  return rect;
}

void FakeForm::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  forms_.FailIf("Move");
  // Only the size is checked; a negative left or top is a valid position.
  if (width < 0 || height < 0) Raise(ErrorNumber::InvalidProcedureCall);
  forms_.log.push_back("Move " + std::to_string(left) + " " + std::to_string(top) + " " +
                       std::to_string(width) + " " + std::to_string(height));
  rect = {left, top, width, height};
}

int32_t FakeForm::ScaleMode() const {
  return scaleMode;
}

void FakeForm::SetFocus() {
  forms_.FailIf("SetFocus");
  if (!visible) Raise(ErrorNumber::InvalidProcedureCall);
  forms_.log.push_back("SetFocus");
}

void FakeForm::Unload() {
  forms_.log.push_back("Unload");
  FormBase::Unload();
}

Control& FakeForm::Controls(const std::string& name) {
  forms_.FailIf("Controls:" + name);
  return FormBase::Controls(name);
}

std::shared_ptr<Surface> FakeForm::Picture(const std::string& name) {
  forms_.FailIf("Picture:" + name);
  return FormBase::Picture(name);
}

Timer& FakeForm::Timers(const std::string& name) {
  forms_.FailIf("Timers:" + name);
  return FormBase::Timers(name);
}

ImageList& FakeForm::Images(const std::string& name) {
  forms_.FailIf("Images:" + name);
  return FormBase::Images(name);
}

std::unique_ptr<Form> FakeForms::CreateForm(const FormLayout& layout, FormEventSink& sink) {
  auto created = std::make_unique<FakeForm>(*this, layout, sink);
  // Not owned: the caller must keep the form alive while events are raised. Creating another form
  // redirects all later events to that one.
  form_ = created.get();
  return created;
}

// Loads the form last created, whatever form is passed, and returns at once. There is no message
// loop; the test supplies the time and the events.
int FakeForms::Run(Form&) {
  log.push_back("Run");
  form_->Load();
  return 0;
}

void FakeForms::End() {
  log.push_back("End");
  ended = true;
  if (form_) form_->Halt();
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
  return form_ && form_->Deliver(source, event, args);
}

bool FakeForms::IconMessage(uint32_t message) {
  MouseArgs args;
  // The message number travels in X, scaled to twips: 513 at 15 twips per pixel arrives as 7695.
  args.X = static_cast<float>(message) * static_cast<float>(screen.TwipsPerPixelX());
  return Raise(form_->Name(), FormEvent::MouseMove, args);
}

void FakeForms::CloseRequest() {
  if (ended) return;
  log.push_back("CloseRequest");
  form_->Unload();
}

// Fires at once without moving the clock or the timer's due time, and ignores `held`. False for an
// unknown or disabled timer.
bool FakeForms::Tick(const std::string& timer) {
  FakeTimer** found = form_->timers.Find(timer);
  if (!found || !(*found)->enabled) return false;
  return Raise(timer, FormEvent::Timer);
}

// Fires ticks in order of due time and searches afresh after each, since a handler may switch
// timers or end the program. With intervals of 400 and 1000 started at 0, advancing by 1000 ticks
// at 400, 800 and 1000. An interval of 0 is left out, because its due time would never move on and
// the loop would not end.
void FakeForms::Advance(int64_t milliseconds) {
  const int64_t until = now + milliseconds;
  while (!ended) {
    FakeTimer* next = nullptr;
    for (auto& [name, t] : form_->timers)
      if (t->enabled && t->interval > 0 && t->due <= until && (!next || t->due < next->due))
        next = t;
    if (!next) break;
    now = next->due;
    // Rescheduled before the handler runs, so a handler that restarts its own timer has the last
    // word on the due time.
    next->due += next->interval;
    // A held timer's tick is dropped and not made up for later; its due times go on passing.
    if (!next->held) Raise(next->name, FormEvent::Timer);
  }
  // A tick's handler may have moved the clock on itself, a message box's loop say.
  now = std::max(now, until);
}

void FakeForms::FailIf(const std::string& operation) const {
  // Callers do this before they log or change state, so a failed operation leaves no trace. The
  // leading :: is needed because the member Raise hides the function that throws.
  if (failing.contains(operation)) ::Raise(ErrorNumber::InvalidProcedureCall);
}

// Passing an earlier log size as `from` gives just what happened since; a value past the end gives
// an empty list.
std::vector<std::string> FakeForms::Actions(size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < log.size(); ++i)
    if (!log[i].starts_with("Caption ") && !log[i].starts_with("ForeColor ")) out.push_back(log[i]);
  return out;
}
