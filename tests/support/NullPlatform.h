#pragma once

#include "platform/OsServices.h"
#include "platform/Registry.h"
#include "runtime/RuntimeError.h"

// A registry with no keys at all and an operating system with nothing in it, counting how often
// they are asked, for tests where connection discovery finds nothing.
class EmptyRegistry : public RegistryApi {
 public:
  int calls = 0;

  int32_t RegOpenKeyExA(int32_t, const char*, uint32_t, uint32_t, int32_t*) override {
    return NotFound();
  }
  int32_t RegCloseKey(int32_t) override {
    ++calls;
    return Registry::ERROR_INVALID_HANDLE;
  }
  int32_t RegCreateKeyExA(int32_t, const char*, uint32_t, const char*, uint32_t, uint32_t,
                          const void*, int32_t*, uint32_t*) override {
    ++calls;
    return Registry::ERROR_ACCESS_DENIED;
  }
  int32_t RegEnumKeyExA(int32_t, uint32_t, char*, uint32_t*, uint32_t*, char*, uint32_t*,
                        void*) override {
    ++calls;
    return Registry::ERROR_NO_MORE_ITEMS;
  }
  int32_t RegDeleteKeyA(int32_t, const char*) override { return NotFound(); }
  int32_t RegQueryValueExA(int32_t, const char*, uint32_t*, uint32_t*, uint8_t*,
                           uint32_t*) override {
    return NotFound();
  }
  int32_t RegSetValueExA(int32_t, const char*, uint32_t, uint32_t, const uint8_t*,
                         uint32_t) override {
    return NotFound();
  }
  int32_t RegEnumValueA(int32_t, uint32_t, char*, uint32_t*, uint32_t*, uint32_t*, uint8_t*,
                        uint32_t*) override {
    ++calls;
    return Registry::ERROR_NO_MORE_ITEMS;
  }
  int32_t RegDeleteValueA(int32_t, const char*) override { return NotFound(); }

 private:
  int32_t NotFound() {
    ++calls;
    return Registry::ERROR_FILE_NOT_FOUND;
  }
};

class EmptyOs : public OsServices {
 public:
  mutable int calls = 0;

  std::string Environ(const std::string&) const override {
    ++calls;
    return {};
  }
  int32_t GetAttr(const std::string&) const override { Fail(ErrorNumber::FileNotFound); }
  std::vector<uint8_t> LoadResData(const std::string&, const std::string&) const override {
    Fail(ErrorNumber::ResourceNotFound);
  }
  int32_t OpenBinaryForWrite(const std::string&) override {
    Fail(ErrorNumber::PathFileAccessError);
  }
  void Put(int32_t, const std::vector<uint8_t>&) override {
    Fail(ErrorNumber::BadFileNameOrNumber);
  }
  void Close(int32_t) override { ++calls; }
  int32_t Shell(const std::string&, int32_t) override { Fail(ErrorNumber::FileNotFound); }

 private:
  [[noreturn]] void Fail(ErrorNumber number) const {
    ++calls;
    Raise(number);
  }
};
