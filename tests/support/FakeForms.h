#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "forms/FormBase.h"
#include "forms/NamedList.h"
#include "platform/Forms.h"
#include "support/RecordingSurface.h"

// A recording forms run time for tests of a window's logic: no display and no event loop. Every
// call that changes something is appended to `log` in call order ("Hide", "Move 1 2 3 4",
// "Caption lblRecv=1,000", "Enabled Timer1=0", ...); the recorders of the other platform calls
// may write to the same log, so that a test sees one sequence. A test raises events itself and
// drives the timers by a virtual clock.
class FakeForms;

class FakeControl : public Control {
 public:
  FakeControl(FakeForms& forms, const ControlLayout& layout);
  std::string Caption() const override;
  void Caption(const std::string& text) override;
  uint32_t ForeColor() const override;
  void ForeColor(uint32_t color) override;
  TwipsRect Rect() const override;

  std::string name;
  std::string caption;
  uint32_t foreColor;
  TwipsRect rect;

 private:
  FakeForms& forms_;
};

class FakeTimer : public Timer {
 public:
  FakeTimer(FakeForms& forms, const ControlLayout& layout);
  bool Enabled() const override;
  void Enabled(bool on) override;
  int32_t Interval() const override;
  // Not logged: holding changes when the program wakes, not what it does.
  void Hold(bool on) override { held = on; }

  std::string name;
  bool enabled;
  bool held = false;
  int32_t interval;
  int64_t due;  // the clock's time of the next tick, held or not

 private:
  FakeForms& forms_;
};

class FakeImageList : public ImageList {
 public:
  FakeImageList(FakeForms& forms, const ControlLayout& layout);
  int32_t Picture(int32_t index) const override;
  int32_t Count() const override;
  // The handle that Picture(index) returns.
  static int32_t Handle(int32_t index) { return 1000 + index; }

  std::vector<std::string> images;

 private:
  FakeForms& forms_;
};

// The form places nothing anywhere: its containers are the names of the form and its picture
// boxes. It refuses what the run times refuse (the focus while hidden, a window state or a size
// that is none) and, like them, hides the window and stops the timers once it is unloaded or the
// program has ended, without logging: the log records what the program asked for.
class FakeForm : public FormBase<std::string> {
 public:
  static constexpr int32_t kHwnd = 0x10042;
  // The outer rectangle adds a 60-twip frame on each side and a 255-twip caption bar.
  static constexpr int32_t kFrameWidth = 120;
  static constexpr int32_t kFrameHeight = 375;

  FakeForm(FakeForms& forms, const FormLayout& layout, FormEventSink& sink);

  int32_t hWnd() const override;
  bool Visible() const override;
  void Show() override;
  void Hide() override;
  int32_t WindowState() const override;
  void WindowState(int32_t state) override;
  TwipsRect Rect() const override;
  void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
  int32_t ScaleMode() const override;
  void SetFocus() override;
  void Unload() override;
  Control& Controls(const std::string& name) override;
  std::shared_ptr<Surface> Picture(const std::string& name) override;
  Timer& Timers(const std::string& name) override;
  ImageList& Images(const std::string& name) override;

  FakeControl& ControlNamed(const std::string& name) { return *controls.At(name); }
  RecordingSurface& SurfaceNamed(const std::string& name) { return *surfaces.At(name); }
  FakeTimer& TimerNamed(const std::string& name) { return *timers.At(name); }
  // What the run time does to a form that it is done with: hides it, stops its timers.
  void Halt();

  bool visible = false;
  int32_t windowState = WindowStates::vbNormal;
  int32_t scaleMode = ScaleModes::vbTwips;
  TwipsRect rect;
  NamedList<std::unique_ptr<FakeControl>> controls;  // labels and picture boxes
  NamedList<std::shared_ptr<RecordingSurface>> surfaces;
  NamedList<FakeTimer*> timers;  // in creation order

 protected:
  Control& BuildLabel(const ControlLayout& layout, std::string& container) override;
  BuiltPicture BuildPictureBox(const ControlLayout& layout, std::string& container) override;
  std::unique_ptr<Timer> BuildTimer(const ControlLayout& layout) override;
  std::unique_ptr<ImageList> BuildImageList(const ControlLayout& layout) override;
  bool ProgramEnded() const override;
  void Unloaded() override { Halt(); }
  void Abandoned(const std::exception_ptr& error) override;

 private:
  FakeControl& AddControl(const ControlLayout& layout);

  FakeForms& forms_;
  std::string formName_;
};

// The primary screen, in pixels of the desktop; the work area is the whole screen unless a test
// reserves a part of it.
class FakeScreen : public Screen {
 public:
  int32_t Width() const override { return widthPx * twipsPerPixel; }
  int32_t Height() const override { return heightPx * twipsPerPixel; }
  int32_t TwipsPerPixelX() const override { return twipsPerPixel; }
  int32_t TwipsPerPixelY() const override { return twipsPerPixel; }
  int32_t Left() const override { return leftPx * twipsPerPixel; }
  int32_t Top() const override { return topPx * twipsPerPixel; }
  TwipsRect WorkArea() const override {
    const TwipsRect px = workAreaPx.value_or(TwipsRect{leftPx, topPx, widthPx, heightPx});
    return TwipsRect{px.Left * twipsPerPixel, px.Top * twipsPerPixel, px.Width * twipsPerPixel,
                     px.Height * twipsPerPixel};
  }

  int32_t leftPx = 0;
  int32_t topPx = 0;
  int32_t widthPx = 1024;
  int32_t heightPx = 768;
  int32_t twipsPerPixel = 15;
  std::optional<TwipsRect> workAreaPx;  // in pixels
};

class FakeForms : public FormsRuntime {
 public:
  // The colour a label without its own shows: the system's button-text colour.
  static constexpr uint32_t kButtonText = 0x80000012;

  std::unique_ptr<Form> CreateForm(const FormLayout& layout, FormEventSink& sink) override;
  // Raises Load and returns; the test goes on raising events.
  int Run(Form& form) override;
  void End() override;
  bool PrevInstance() override;
  void DoEvents() override;
  void MsgBox(const std::string& prompt, const std::string& title) override;
  std::string DigitGroupSeparator() const override;
  const Screen& ScreenInfo() const override;

  // Delivers an event to the form's sink as the run time does: nothing once the form is unloaded
  // or after End, and an exception that escapes the sink abandons the event (counted in
  // `abandoned`).
  bool Raise(const std::string& source, FormEvent event, const MouseArgs& args = {});
  bool Click(const std::string& source) { return Raise(source, FormEvent::Click); }
  // A mouse message of the notification icon, as the window sees it.
  bool IconMessage(uint32_t message);
  // The window manager's close: the same as Form::Unload.
  void CloseRequest();
  // One tick of the named timer, if it is enabled, held or not: a tick already on its way when the
  // timer was held.
  bool Tick(const std::string& timer);
  // Moves the clock on, ticking every enabled timer that is not held when it is due; timers due at
  // the same moment tick in creation order.
  void Advance(int64_t milliseconds);

  FakeForm& form() { return *form_; }

  // Raises an invalid-argument error from the named operation: "Hide", "Show", "Move", "Rect",
  // "SetFocus", "WindowState", "Visible", "hWnd", "PrevInstance", "DoEvents", "ScreenInfo",
  // "DigitGroupSeparator", "Controls:NAME", "Picture:NAME", "Timers:NAME", "Images:NAME",
  // "ImagePicture".
  void FailIf(const std::string& operation) const;

  std::vector<std::string> log;
  std::set<std::string> failing;
  bool prevInstance = false;
  std::string groupSeparator = ",";
  FakeScreen screen;
  std::function<void()> onDoEvents;
  std::function<void()> onMsgBox;
  bool ended = false;
  int abandoned = 0;
  std::string lastAbandoned;  // what the last abandoned event raised
  int64_t now = 0;

  // The log entries from position `from` on, without the captions and colours that ticks and
  // mouse moves write in passing.
  std::vector<std::string> Actions(size_t from = 0) const;

 private:
  FakeForm* form_ = nullptr;
};
