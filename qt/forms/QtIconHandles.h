#pragma once

#include <QIcon>
#include <cstdint>
#include <map>

// The pictures behind icon handles. A handle is unique within the process and names the same
// picture for as long as the table lives.
class QtIconHandles {
 public:
  int32_t Add(const QIcon& icon);
  // Null when the handle names no picture.
  const QIcon* Find(int32_t handle) const;

 private:
  std::map<int32_t, QIcon> icons_;
};
