#pragma once

#include <string>

#include "platform/Forms.h"

// A label that only keeps its caption, for code that writes one label.
class FakeLabel : public Control {
 public:
  std::string Caption() const override { return caption; }
  void Caption(const std::string& text) override { caption = text; }
  uint32_t ForeColor() const override { return 0; }
  void ForeColor(uint32_t) override {}
  TwipsRect Rect() const override { return {}; }

  std::string caption;
};
