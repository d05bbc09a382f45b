#pragma once

#include <memory>
#include <string>

#include "platform/Forms.h"
#include "windows/Win32.h"
#include "windows/forms/Win32Container.h"
#include "windows/forms/Win32Window.h"

class Win32Screen;
class Win32Surface;

// A picture box: a child window that shows its persistent drawing and, above it, its labels.
// A single-line border is the sunken client edge, two pixels wide.
class Win32PictureBox : public Win32Window, public Control {
 public:
  Win32PictureBox(const ControlLayout& layout, HWND parent, const Win32Screen& screen,
                  Win32Container::Deliver deliver);
  ~Win32PictureBox() override;

  std::string Caption() const override { return {}; }
  void Caption(const std::string&) override {}
  uint32_t ForeColor() const override { return foreColor_; }
  void ForeColor(uint32_t color) override { foreColor_ = color; }
  TwipsRect Rect() const override { return rect_; }

  const std::shared_ptr<Win32Surface>& Drawing() const { return surface_; }
  Win32Container& Labels() { return *labels_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();

  TwipsRect rect_;
  uint32_t foreColor_;
  std::shared_ptr<Win32Surface> surface_;
  std::unique_ptr<Win32Container> labels_;
};
