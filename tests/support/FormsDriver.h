#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Forms.h"

// One forms run time as the contract suites drive it: the run time itself, and what its window
// system does from outside the program. Times are the run time's clock: real milliseconds, or
// the recording run time's virtual ones.
class FormsDriver {
 public:
  struct MessageBoxText {
    std::string prompt;
    std::string title;
  };

  virtual ~FormsDriver() = default;

  virtual FormsRuntime& Runtime() = 0;
  // Why the run time cannot run here (no display, say); empty when it can.
  virtual std::string Unavailable() const { return {}; }
  virtual int32_t ScreenWidthPixels() const = 0;
  virtual int32_t ScreenHeightPixels() const = 0;
  // What a label shows that the layout gives no colour: the system's button-text colour.
  virtual uint32_t ButtonTextColor() const = 0;

  // FormsRuntime::Run, which ends the program once `deadline` has passed should the case not.
  virtual int Run(Form& form, int deadline) = 0;
  // Lets events run for that long.
  virtual void Pump(int milliseconds) = 0;
  // Asks the form to close from outside the program, as a window manager does: the request
  // arrives once events run.
  virtual void PostClose(Form& form) = 0;
  // The message box open now, if any, and its OK button.
  virtual std::optional<MessageBoxText> OpenMessageBox() = 0;
  virtual void CloseMessageBox() = 0;
};

// A run time with a pointer that a window system moves: where it goes, and what its buttons do.
class PointerDriver : public FormsDriver {
 public:
  // A point in pixels of a container's drawable area: the form's client area (the form's name)
  // or a picture box's.
  struct Spot {
    std::string container;
    int x = 0;
    int y = 0;
  };

  // Buttons 1 left, 2 right, 4 middle; shift 1.
  virtual void Press(Form& form, const Spot& at, int16_t button, int16_t shift) = 0;
  virtual void Release(Form& form, const Spot& at, int16_t button, int16_t shift) = 0;
  // Both presses and releases of a double click with the left button.
  virtual void DoubleClick(Form& form, const Spot& at) = 0;
  virtual void MoveTo(Form& form, const Spot& at) = 0;
};

using MakeFormsDriver = std::unique_ptr<FormsDriver> (*)();
using MakePointerDriver = std::unique_ptr<PointerDriver> (*)();
