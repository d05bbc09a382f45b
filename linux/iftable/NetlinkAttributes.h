#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The attributes (struct rtattr, type-length-value, 4-byte aligned) that follow the fixed
// header of a netlink message, checked against the bytes there are: an attribute whose length
// runs past the end, or is shorter than its own header, ends the list. Later duplicates win.
class NetlinkAttributes {
 public:
  NetlinkAttributes(std::span<const uint8_t> bytes, uint16_t maxType);

  // The payload of the last attribute `type` in `bytes`, without building a table: for the
  // messages that are read for one attribute only, many times a second.
  static std::optional<std::span<const uint8_t>> Find(std::span<const uint8_t> bytes,
                                                      uint16_t type);

  // The payload of attribute `type`, when present.
  std::optional<std::span<const uint8_t>> Get(uint16_t type) const;

  // A fixed-size value: present only when its payload holds at least sizeof(T) bytes.
  template <class T>
  std::optional<T> Value(uint16_t type) const {
    auto payload = Get(type);
    if (!payload || payload->size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, payload->data(), sizeof value);
    return value;
  }

  // A kernel structure that newer kernels may have extended and older ones may send shorter:
  // the bytes there are, the rest zero.
  template <class T>
  std::optional<T> Struct(uint16_t type) const {
    return StructOf<T>(Get(type));
  }
  template <class T>
  static std::optional<T> StructOf(const std::optional<std::span<const uint8_t>>& payload) {
    if (!payload) return std::nullopt;
    T value{};
    std::memcpy(&value, payload->data(), std::min(payload->size(), sizeof value));
    return value;
  }

  // A zero-terminated string attribute, up to its first zero byte or its end.
  std::optional<std::string> String(uint16_t type) const;

 private:
  std::vector<std::optional<std::span<const uint8_t>>> byType_;
};
