#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "windows/Win32.h"

class Win32Label;

// What a window holds besides its own drawing: its labels, in creation order (later ones on
// top). It paints them and turns the window's mouse messages into events of the label under
// the pointer, or of the window itself (its own name).
class Win32Container {
 public:
  using Deliver = std::function<void(const std::string&, FormEvent, const MouseArgs&)>;
  // A position in the window's client pixels, in the window's own unit.
  struct Units {
    float x = 0;
    float y = 0;
  };
  using ToUnits = std::function<Units(POINT)>;

  Win32Container(std::string name, HWND window, int32_t twipsPerPixelX, int32_t twipsPerPixelY,
                 ToUnits toUnits, Deliver deliver);
  ~Win32Container();

  HWND Window() const { return window_; }
  void Add(std::unique_ptr<Win32Label> label);
  Win32Label* Find(const std::string& name) const;
  void PaintLabels(HDC dc) const;
  // True when the message was a mouse message of the client area.
  bool Mouse(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Target {
    std::string name;
    Units at;
  };
  Target At(POINT p) const;
  Target Relative(const std::string& name, POINT p) const;
  MouseArgs Args(WPARAM wParam, const Target& target, int16_t button) const;

  std::string name_;
  HWND window_;
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
  ToUnits toUnits_;
  Deliver deliver_;
  std::vector<std::unique_ptr<Win32Label>> labels_;
  std::string pressed_;
  bool pressWasDouble_ = false;
};
