// NetworkManager's key files, as its profiles and device state hold them, through the parser:
// any bytes at all. Invariants: no crash or memory fault; a value is found exactly under the
// group and key it was written with, whatever text surrounds it; an escape-free value that a
// line of its own gives back comes back as written.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "linux/mirror/KeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string before = in.Text(200);
  const std::string value = in.Text(40);
  const std::string after(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
  KeyFile whole = KeyFile::Parse(before + after);
  (void)whole.Value("connection", "uuid");
  (void)whole.Value("device", "connection-uuid");

  // A plain value: no line break, no backslash, no space at either end.
  bool plain = !value.empty() && value.find_first_of("\n\r\\") == std::string::npos &&
               value.front() != ' ' && value.back() != ' ' && value.front() != '\t' &&
               value.back() != '\t';
  if (plain) {
    KeyFile planted = KeyFile::Parse("[zz-fuzz]\nkey=" + value + "\n" + after);
    FUZZ_CHECK(planted.Value("zz-fuzz", "key") == value, "'%s' read back as '%s'", value.c_str(),
               planted.Value("zz-fuzz", "key").c_str());
  }
  return 0;
}
