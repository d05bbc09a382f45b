// What the registry functions of Windows may answer, as the core's registry class and the
// connection discovery read it: any result code, any reported length or size within or beyond
// the buffer offered, any type and bytes, for every call. The answers come from the input; like
// Windows, the scripted registry never writes past the capacity a call offers, but it reports
// whatever it likes. Invariants: no crash and no write past a buffer (ASan); the class raises
// only its numbered run-time errors; QueryValueLong's second call, which takes the size the first
// reported, still writes no further than its 4-byte integer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "registry/hsReg.h"
#include "runtime/RuntimeError.h"

namespace {

class ScriptedRegistry : public RegistryApi {
 public:
  explicit ScriptedRegistry(FuzzInput& in) : in_(in) {}

  int32_t RegOpenKeyExA(int32_t, const char*, uint32_t, uint32_t, int32_t* out) override {
    *out = in_.Take<int32_t>();
    return Code();
  }
  int32_t RegCloseKey(int32_t) override { return Code(); }
  int32_t RegCreateKeyExA(int32_t, const char*, uint32_t, const char*, uint32_t, uint32_t,
                          const void*, int32_t* out, uint32_t* disposition) override {
    *out = in_.Take<int32_t>();
    if (disposition != nullptr) *disposition = in_.Take<uint32_t>();
    return Code();
  }
  int32_t RegEnumKeyExA(int32_t, uint32_t, char* name, uint32_t* length, uint32_t*, char* keyClass,
                        uint32_t* classLength, void*) override {
    Fill(reinterpret_cast<uint8_t*>(name), length);
    if (keyClass != nullptr && classLength != nullptr)
      Fill(reinterpret_cast<uint8_t*>(keyClass), classLength);
    return Code();
  }
  int32_t RegDeleteKeyA(int32_t, const char*) override { return Code(); }
  int32_t RegQueryValueExA(int32_t, const char*, uint32_t*, uint32_t* type, uint8_t* data,
                           uint32_t* size) override {
    if (type != nullptr) *type = in_.Take<uint32_t>();
    if (size != nullptr) Fill(data, size);
    return Code();
  }
  int32_t RegSetValueExA(int32_t, const char*, uint32_t, uint32_t, const uint8_t*,
                         uint32_t) override {
    return Code();
  }
  int32_t RegEnumValueA(int32_t, uint32_t, char* name, uint32_t* length, uint32_t*, uint32_t* type,
                        uint8_t* data, uint32_t* size) override {
    Fill(reinterpret_cast<uint8_t*>(name), length);
    if (type != nullptr) *type = in_.Take<uint32_t>();
    if (size != nullptr) Fill(data, size);
    return Code();
  }
  int32_t RegDeleteValueA(int32_t, const char*) override { return Code(); }

 private:
  // Mostly the codes that matter (0, 2, 5, 6, 234, 259), now and then any at all; past the input's
  // end, "no more items", so that every loop ends.
  int32_t Code() {
    if (in_.Empty()) return 259;
    static const int32_t kCodes[] = {0, 0, 0, 2, 5, 6, 234, 259};
    const uint8_t pick = in_.Byte();
    return pick < 240 ? kCodes[pick % 8] : in_.Take<int32_t>();
  }
  // Up to the capacity offered into the buffer (where there is one), then any length reported.
  void Fill(uint8_t* buffer, uint32_t* capacity) {
    const size_t n = std::min<size_t>(in_.Byte(), *capacity);
    if (buffer != nullptr)
      for (size_t i = 0; i < n; ++i) buffer[i] = in_.Byte();
    const uint8_t how = in_.Byte();
    *capacity = how < 128   ? static_cast<uint32_t>(n)
                : how < 192 ? in_.Take<uint32_t>() % 600
                            : in_.Take<uint32_t>();
  }

  FuzzInput& in_;
};

template <class Body>
void Guard(Body&& body) {
  try {
    body();
  } catch (const RuntimeError&) {
    // The class's numbered run-time errors pass to the caller, as they may.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  auto scripted = std::make_shared<ScriptedRegistry>(in);
  hsReg reg(scripted);
  for (int call = 0; call < 24 && !in.Empty(); ++call) {
    const int32_t key = in.Take<int32_t>();
    switch (in.Byte() % 8) {
      case 0:
        Guard([&] { (void)reg.EnumKey(key); });
        break;
      case 1:
        Guard([&] { (void)reg.QueryValue(key, "Name"); });
        break;
      case 2:
        Guard([&] { (void)reg.QueryValueLong(key, "ShowIcon"); });
        break;
      case 3: {
        std::vector<hsRetVal> values;
        Guard([&] { reg.EnumValue(key, values); });
        break;
      }
      case 4:
        Guard([&] { (void)reg.OpenKey(key, "SOFTWARE"); });
        break;
      case 5:
        Guard([&] { (void)reg.CreateKey(key, "SOFTWARE"); });
        break;
      case 6:
        Guard([&] { reg.CloseKey(key); });
        break;
      default:
        Guard([&] { (void)reg.SetValueLong(key, 1, "ShowIcon"); });
        break;
    }
  }
  return 0;
}
