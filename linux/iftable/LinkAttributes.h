#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the kernel says about one network interface, apart from its counters, and how that maps
// to the interface table's type and status codes.
struct LinkAttributes {
  int32_t index = 0;
  std::string name{};
  uint16_t arphrd = 0;    // ARPHRD_*
  uint32_t flags = 0;     // IFF_*
  uint8_t operState = 0;  // IF_OPER_* (RFC 2863)
  uint32_t mtu = 0;
  std::vector<uint8_t> address{};
  uint32_t txQueueLen = 0;
  int32_t master = 0;  // the link this one is enslaved to (a bond's, a bridge's), or 0

  bool operator==(const LinkAttributes&) const = default;

  // From the payload of an RTM_NEWLINK message (ifinfomsg, then attributes); none when the
  // message is too short for its header or names no interface.
  static std::optional<LinkAttributes> FromNewLink(std::span<const uint8_t> payload);

  // IF_TYPE_*: Ethernet 6 (IEEE 802.11 71 when `wireless`), loopback 24, PPP 23, IEEE 802.11
  // 71, tunnels 131, anything else 1.
  uint32_t IfType(bool wireless) const;
  // MIB_IF_OPER_STATUS_*: up 5, dormant 4, down, lower layer down and testing 2, not present 1;
  // an "unknown" state counts as 5 when the link is up and running, else 2.
  uint32_t OperStatus() const;
  // 1 when the interface is administratively up, else 2.
  uint32_t AdminStatus() const;
  // Whether the link is administratively up (IFF_UP).
  bool Up() const;
};
