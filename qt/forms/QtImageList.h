#pragma once

#include <QIcon>
#include <string>
#include <vector>

#include "platform/Forms.h"

class QtIconHandles;

// An image list of icons from the program's resources (type "ICON"). Every picture gets its
// handle once, when the list is built.
class QtImageList : public ImageList {
 public:
  // A picture that is missing from the resources or cannot be read is ResourceNotFound (326).
  QtImageList(const ControlLayout& layout, QtIconHandles& icons);

  int32_t Picture(int32_t index) const override;
  int32_t Count() const override { return static_cast<int32_t>(handles_.size()); }

  // The picture of the resource `name` of type "ICON", with the same picture at each other size
  // where the resources have one ("1@16.png" for "1.png"): a notification area or a window
  // frame then draws the one of its own size, unscaled. ResourceNotFound (326) as above.
  static QIcon LoadIcon(const std::string& name);
  // The sizes that notification areas draw at, besides the pictures' own 32 px (tools/
  // make_icons.sh draws them).
  static constexpr int kOtherSizes[] = {16, 20, 22, 24, 48, 64};

 private:
  std::vector<int32_t> handles_;
};
