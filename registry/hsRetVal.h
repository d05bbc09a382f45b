#pragma once

#include <string>

// A value's name and content, as EnumValue returns them.
class hsRetVal {
 public:
  const std::string& ValueName() const { return mValueName; }
  void ValueName(const std::string& nName) { mValueName = nName; }
  const std::string& ValueContent() const { return mValueContent; }
  void ValueContent(const std::string& nContent) { mValueContent = nContent; }

 private:
  std::string mValueName;
  std::string mValueContent;
};
