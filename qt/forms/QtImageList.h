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

  // The picture of the resource `name` of type "ICON"; ResourceNotFound (326) as above.
  static QIcon LoadIcon(const std::string& name);

 private:
  std::vector<int32_t> handles_;
};
