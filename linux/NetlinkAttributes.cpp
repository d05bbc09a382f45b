/*
 * Indexes a run of rtnetlink attributes by type, so that lookups need no second walk. The spans
 * point into the caller's bytes, which must outlive this object.
 */
#include "linux/NetlinkAttributes.h"

#include <linux/rtnetlink.h>

#include <algorithm>

NetlinkAttributes::NetlinkAttributes(std::span<const uint8_t> bytes, uint16_t maxType)
    : byType_(size_t{maxType} + 1) {
  size_t at = 0;
  while (bytes.size() - at >= sizeof(rtattr)) {
    rtattr header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    // A length below the header's would stall the walk, and one past the end would overrun; what
    // was parsed before it is kept.
    if (header.rta_len < sizeof(rtattr) || header.rta_len > bytes.size() - at) break;
    // The kernel may set flag bits (NLA_F_NESTED, NLA_F_NET_BYTEORDER) above the type.
    uint16_t type = header.rta_type & NLA_TYPE_MASK;
    if (type <= maxType)
      byType_[type] = bytes.subspan(at + RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0));
    // Attributes start on 4-byte boundaries, so length 5 advances 8; the last may lack its
    // padding.
    at += std::min<size_t>(RTA_ALIGN(header.rta_len), bytes.size() - at);
  }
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
