#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "registry/hsRetVal.h"

// A thin, stateless class over the ANSI registry functions; key handles are plain integers and
// 0 stands for no key. Registry failures come back as 0, a result code or the buffer's content;
// the only errors raised are the run-time errors of the buffers and counters.
class hsReg {
 public:
  explicit hsReg(std::shared_ptr<RegistryApi> api);

  int32_t OpenKey(int32_t hKey, const std::string& SubKey);
  void CloseKey(int32_t hndKey);
  int32_t CreateKey(int32_t hndKey, const std::string& SubKey);
  std::vector<std::string> EnumKey(int32_t hndKey);
  int32_t DeleteKey(int32_t hndKey, const std::string& SubKey);
  std::string QueryValue(int32_t hndKey, const std::string& kValue);
  int32_t QueryValueLong(int32_t hndKey, const std::string& kValue);
  int32_t SetValue(int32_t hndKey, const std::string& ValueContent, const std::string& ValueName);
  int32_t SetValueLong(int32_t hndKey, int32_t ValueContent, const std::string& ValueName);
  void EnumValue(int32_t hndKey, std::vector<hsRetVal>& Values);
  int32_t DeleteValue(int32_t hndKey, const std::string& kValue);

 private:
  std::shared_ptr<RegistryApi> api_;
};
