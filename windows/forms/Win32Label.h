#pragma once

#include <optional>
#include <string>

#include "platform/Forms.h"
#include "windows/Win32.h"

class Win32Screen;

// A label: no window of its own, as in the classic forms run time. Its container paints it
// above the container's own drawing (transparent) and hands it the mouse over its box.
class Win32Label : public Control {
 public:
  Win32Label(const ControlLayout& layout, HWND container, const Win32Screen& screen, HFONT font);

  std::string Caption() const override { return caption_; }
  void Caption(const std::string& text) override;
  uint32_t ForeColor() const override;
  void ForeColor(uint32_t color) override;
  TwipsRect Rect() const override { return rect_; }

  const std::string& Name() const { return name_; }
  // The box in pixels of the container's client area.
  const RECT& Pixels() const { return pixels_; }
  HFONT Font() const { return font_; }
  void Paint(HDC dc) const;

 private:
  void Changed() const;

  std::string name_;
  HWND container_;
  TwipsRect rect_;
  RECT pixels_;
  HFONT font_;
  std::string caption_;
  std::optional<uint32_t> foreColor_;
  std::optional<uint32_t> backColor_;
  Alignment align_;
};
