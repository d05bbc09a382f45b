#pragma once

#include <cstdint>
#include <vector>

#include "platform/Forms.h"

// An image list: the icons of the pictures that the layout names, made once, so that each image
// keeps one handle for the whole run.
class Win32ImageList : public ImageList {
 public:
  explicit Win32ImageList(const ControlLayout& layout);

  int32_t Picture(int32_t index) const override;
  int32_t Count() const override { return static_cast<int32_t>(handles_.size()); }

 private:
  std::vector<int32_t> handles_;
};
