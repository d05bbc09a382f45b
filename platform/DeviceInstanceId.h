#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A device instance ID as the device console tool takes it, and as the configuration manager
// accepts it: 1 to 199 characters (less than MAX_DEVICE_ID_LEN, 200), printable ASCII without
// blanks, commas or double quotes, backslashes only between non-empty parts. The program gives
// the tool no ID that the tool would refuse, so both ask this one question.
namespace DeviceInstanceId {

constexpr size_t kMaxLength = 199;

// Empty when `id` is valid, else why not.
inline std::string Problem(std::string_view id) {
  if (id.empty()) return "empty device instance ID";
  if (id.size() > kMaxLength) return "device instance ID longer than 199 characters";
  for (char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
      return "device instance ID with a blank or a character that is not printable ASCII";
    if (c == ',' || c == '"') return "device instance ID with a comma or a double quote";
  }
  if (id.front() == '\\' || id.back() == '\\' || id.find("\\\\") != std::string_view::npos)
    return "device instance ID with an empty part";
  return {};
}

}  // namespace DeviceInstanceId
