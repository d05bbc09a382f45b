#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/Surface.h"
#include "runtime/RuntimeError.h"

// A picture box for tests: it records every Cls, Line and Box in call order and answers the
// property reads from plain fields. Its drawable area is given in pixels; ScaleWidth and
// ScaleHeight answer in the current ScaleMode (pixels, or twips at `twipsPerPixel`).
class RecordingSurface : public Surface {
 public:
  enum class Op { Cls, Line, Box };
  struct Call {
    Op op = Op::Cls;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t color = 0;
    bool operator==(const Call&) const = default;
  };

  RecordingSurface(int32_t widthPx = 160, int32_t heightPx = 50, int32_t borderStyle = 0)
      : widthPx_(widthPx), heightPx_(heightPx), borderStyle_(borderStyle) {}

  // Fields a test may set directly.
  int32_t twipsPerPixel = 15;
  // The call with this 1-based number (counting Cls, Line and Box) raises an overflow error
  // instead of being recorded; 0 never fails.
  int failAtCall = 0;

  std::vector<Call> calls;
  int clsCount = 0;

  static Call LineOf(float x1, float y1, float x2, float y2, uint32_t color) {
    return {Op::Line, x1, y1, x2, y2, color};
  }
  static Call BoxOf(float x1, float y1, float x2, float y2, uint32_t color) {
    return {Op::Box, x1, y1, x2, y2, color};
  }

  std::vector<Call> Lines() const { return Only(Op::Line); }
  std::vector<Call> Boxes() const { return Only(Op::Box); }

  bool AutoRedraw() const override { return autoRedraw_; }
  void AutoRedraw(bool on) override { autoRedraw_ = on; }
  void Cls() override {
    Record({Op::Cls});
    ++clsCount;
  }
  int32_t BorderStyle() const override { return borderStyle_; }
  int32_t ScaleMode() const override { return scaleMode_; }
  void ScaleMode(int32_t mode) override { scaleMode_ = mode; }
  uint32_t BackColor() const override { return backColor_; }
  void BackColor(uint32_t color) override { backColor_ = color; }
  float ScaleWidth() const override { return static_cast<float>(widthPx_ * UnitsPerPixel()); }
  float ScaleHeight() const override { return static_cast<float>(heightPx_ * UnitsPerPixel()); }
  void Line(float x1, float y1, float x2, float y2, uint32_t color) override {
    Record({Op::Line, x1, y1, x2, y2, color});
  }
  void Box(float x1, float y1, float x2, float y2, uint32_t color) override {
    Record({Op::Box, x1, y1, x2, y2, color});
  }

 private:
  int32_t UnitsPerPixel() const { return scaleMode_ == ScaleModes::vbPixels ? 1 : twipsPerPixel; }

  void Record(const Call& call) {
    if (++seen_ == failAtCall) Raise(ErrorNumber::Overflow);
    calls.push_back(call);
  }

  std::vector<Call> Only(Op op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }

  int32_t widthPx_;
  int32_t heightPx_;
  int32_t borderStyle_;
  bool autoRedraw_ = false;
  int32_t scaleMode_ = ScaleModes::vbTwips;
  uint32_t backColor_ = 0;
  int seen_ = 0;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingSurface::Call& c) {
  static const char* const kNames[] = {"Cls", "Line", "Box"};
  os << kNames[static_cast<int>(c.op)];
  if (c.op != RecordingSurface::Op::Cls)
    os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") color 0x" << std::hex
       << c.color << std::dec;
  return os;
}
