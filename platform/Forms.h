#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Surface.h"

// The forms run time: a window built from a layout table, its labels, picture boxes, timers and
// image list, the screen, the application object and the event loop. Lengths are twips and
// colours 0x00BBGGRR unless a member says otherwise.

struct TwipsRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TwipsRect&) const = default;
};

enum class ControlKind { Label, PictureBox, Timer, ImageList };

enum class Alignment : int32_t { Left = 0, Right = 1, Center = 2 };

struct FontSpec {
  std::string Name;  // empty: the window's default font
  float Size = 0;    // points; 0: the default size
};

struct ControlLayout {
  std::string Name;
  ControlKind Kind = ControlKind::Label;
  std::string Container;  // the form's name or a picture box's
  TwipsRect Rect;
  std::string Caption;
  std::optional<uint32_t> ForeColor;  // none: the system's button-text colour
  std::optional<uint32_t> BackColor;  // none: transparent (labels) or the default (pictures)
  FontSpec Font;
  Alignment Align = Alignment::Left;
  int32_t BorderStyle = 0;          // picture boxes: 0 none, 1 single line
  int32_t Interval = 0;             // timers: milliseconds
  bool Enabled = true;              // timers
  std::vector<std::string> Images;  // image lists: resource names of the pictures, in order
};

struct FormLayout {
  std::string Name;
  std::string Caption;
  TwipsRect ClientRect;                 // design position and client size
  std::vector<ControlLayout> Controls;  // in creation order
};

enum class FormEvent {
  Load,
  QueryUnload,
  Unload,
  Click,
  DblClick,
  MouseDown,
  MouseUp,
  MouseMove,
  Timer
};

// Mouse buttons: 1 left, 2 right, 4 middle. X and Y in the source's own scale unit.
struct MouseArgs {
  int16_t Button = 0;
  int16_t Shift = 0;
  float X = 0;
  float Y = 0;
};

// Receives every event of a form and its controls, by the source's name (the form's own name
// for the window itself). Each control's events go to that control only, never to its
// container. An exception that escapes the sink abandons that event; the program runs on.
class FormEventSink {
 public:
  virtual ~FormEventSink() = default;
  virtual void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) = 0;
};

class Control {
 public:
  virtual ~Control() = default;
  virtual std::string Caption() const = 0;
  virtual void Caption(const std::string& text) = 0;
  virtual uint32_t ForeColor() const = 0;
  virtual void ForeColor(uint32_t color) = 0;
  virtual TwipsRect Rect() const = 0;  // relative to the container
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual bool Enabled() const = 0;
  virtual void Enabled(bool on) = 0;
  virtual int32_t Interval() const = 0;
  // A held timer keeps its schedule but delivers no tick, so that ticks known to do nothing
  // cost no wakeup. Let go, it ticks again when the next tick of that schedule is due.
  virtual void Hold(bool held) = 0;
};

class ImageList {
 public:
  virtual ~ImageList() = default;
  // The handle of the picture of image `index` (1-based), the same handle every time;
  // ImageIndexOutOfBounds (35600) outside 1 to Count.
  virtual int32_t Picture(int32_t index) const = 0;
  virtual int32_t Count() const = 0;
};

namespace WindowStates {
constexpr int32_t vbNormal = 0;
constexpr int32_t vbMinimized = 1;
constexpr int32_t vbMaximized = 2;
}  // namespace WindowStates

class Form {
 public:
  virtual ~Form() = default;
  virtual int32_t hWnd() const = 0;
  virtual bool Visible() const = 0;
  virtual void Show() = 0;  // modeless
  virtual void Hide() = 0;
  virtual int32_t WindowState() const = 0;
  virtual void WindowState(int32_t state) = 0;
  // The outer rectangle, frame and caption included, in screen twips.
  virtual TwipsRect Rect() const = 0;
  virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual int32_t ScaleMode() const = 0;  // of the client area
  virtual void SetFocus() = 0;
  // Asks the window to unload: raises QueryUnload, then Unload.
  virtual void Unload() = 0;

  // Controls by name; an unknown name or a control of another kind is SubscriptOutOfRange (9).
  virtual Control& Controls(const std::string& name) = 0;  // labels and picture boxes
  virtual std::shared_ptr<Surface> Picture(const std::string& name) = 0;
  virtual Timer& Timers(const std::string& name) = 0;
  virtual ImageList& Images(const std::string& name) = 0;
};

// The primary screen, in the twips of the desktop's coordinates, which span every screen.
// Windows puts the primary screen's top-left corner at 0, 0; other desktops need not.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual int32_t Width() const = 0;  // the whole screen, not the work area
  virtual int32_t Height() const = 0;
  virtual int32_t TwipsPerPixelX() const = 0;
  virtual int32_t TwipsPerPixelY() const = 0;
  // The top-left corner.
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  // The part of the screen that the taskbar and the desktop's panels leave to windows; the
  // whole screen where nothing is reserved or nothing can be known.
  virtual TwipsRect WorkArea() const = 0;
};

class FormsRuntime {
 public:
  virtual ~FormsRuntime() = default;

  // Creates the window and its controls from the layout, hidden. No event is raised yet.
  virtual std::unique_ptr<Form> CreateForm(const FormLayout& layout, FormEventSink& sink) = 0;
  // Raises the form's Load event, then delivers events until End. Returns the exit code.
  virtual int Run(Form& form) = 0;
  // Ends the program at once: no further event is delivered and Run returns.
  virtual void End() = 0;

  // App.PrevInstance: whether another instance of this program is running.
  virtual bool PrevInstance() = 0;
  // DoEvents: lets all pending window events run, then returns.
  virtual void DoEvents() = 0;
  // A modal message box with one OK button; pending events run while it is open.
  virtual void MsgBox(const std::string& prompt, const std::string& title) = 0;
  // The user's locale digit-group separator, for number patterns.
  virtual std::string DigitGroupSeparator() const = 0;
  virtual const Screen& ScreenInfo() const = 0;
};
