/*
 * Walks the attributes of a netlink message in one bounds-checked loop, shared by the constructor,
 * which files payloads by type for later lookups, and by Find, which keeps a single type. Payloads
 * are views into the caller's bytes, not copies, so those bytes must outlive them.
 */
#include "linux/iftable/NetlinkAttributes.h"

#include <linux/rtnetlink.h>

#include <algorithm>

namespace {

// Calls fn(type, payload) for every attribute that lies within `bytes`.
template <class Fn>
void ForEachAttribute(std::span<const uint8_t> bytes, Fn fn) {
  size_t at = 0;
  while (bytes.size() - at >= sizeof(rtattr)) {
    rtattr header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    if (header.rta_len < sizeof(rtattr) || header.rta_len > bytes.size() - at) break;
    // The kernel may set flag bits (NLA_F_NESTED, NLA_F_NET_BYTEORDER) above the type.
    fn(static_cast<uint16_t>(header.rta_type & NLA_TYPE_MASK),
       bytes.subspan(at + RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0)));
    // The next attribute starts on a 4-byte boundary, so a length of 7 advances by 8. The last one
    // may come without its padding: the step is capped at the bytes left, or the subtraction in
    // the loop condition would wrap around.
    at += std::min<size_t>(RTA_ALIGN(header.rta_len), bytes.size() - at);
  }
}

}  // namespace

NetlinkAttributes::NetlinkAttributes(std::span<const uint8_t> bytes, uint16_t maxType)
    : byType_(size_t{maxType} + 1) {
  ForEachAttribute(bytes, [&](uint16_t type, std::span<const uint8_t> payload) {
    if (type <= maxType) byType_[type] = payload;
  });
}

std::optional<std::span<const uint8_t>> NetlinkAttributes::Find(std::span<const uint8_t> bytes,
                                                                uint16_t type) {
  std::optional<std::span<const uint8_t>> found;
  ForEachAttribute(bytes, [&](uint16_t t, std::span<const uint8_t> payload) {
    if (t == type) found = payload;
  });
  return found;
}

std::optional<std::span<const uint8_t>> NetlinkAttributes::Get(uint16_t type) const {
  if (type >= byType_.size()) return std::nullopt;
  return byType_[type];
}

std::optional<std::string> NetlinkAttributes::String(uint16_t type) const {
  auto payload = Get(type);
  if (!payload) return std::nullopt;
  auto end = std::find(payload->begin(), payload->end(), uint8_t{0});
  return std::string(payload->begin(), end);
}
