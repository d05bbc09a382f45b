#include "linux/iftable/LinkCounters.h"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "linux/iftable/NetlinkAttributes.h"

namespace {

// The kernel counts all received packets and, among them, the multicast ones; it has no count
// of sent multicast packets, so every sent packet counts as unicast.
LinkCounters FromStats64(const rtnl_link_stats64& s) {
  LinkCounters c;
  c.inOctets = s.rx_bytes;
  c.inNUcastPkts = s.multicast;
  c.inUcastPkts = s.rx_packets - std::min(s.multicast, s.rx_packets);
  c.inDiscards = s.rx_dropped + s.rx_missed_errors;  // as /proc/net/dev's "drop"
  c.inErrors = s.rx_errors;
  c.inUnknownProtos = s.rx_nohandler;
  c.outOctets = s.tx_bytes;
  c.outUcastPkts = s.tx_packets;
  c.outDiscards = s.tx_dropped;
  c.outErrors = s.tx_errors;
  return c;
}

}  // namespace

std::optional<LinkCounters> LinkCounters::FromNewStats(std::span<const uint8_t> payload,
                                                       int32_t& index) {
  if_stats_msg header;
  if (payload.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, payload.data(), sizeof header);
  auto stats = NetlinkAttributes::StructOf<rtnl_link_stats64>(
      NetlinkAttributes::Find(payload.subspan(NLMSG_ALIGN(sizeof header)), IFLA_STATS_LINK_64));
  if (!stats) return std::nullopt;
  index = static_cast<int32_t>(header.ifindex);
  return FromStats64(*stats);
}

std::optional<LinkCounters> LinkCounters::FromNewLink(std::span<const uint8_t> payload) {
  if (payload.size() < sizeof(ifinfomsg)) return std::nullopt;
  NetlinkAttributes attributes(payload.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))), IFLA_MAX);
  auto stats = attributes.Struct<rtnl_link_stats64>(IFLA_STATS64);
  if (!stats) return std::nullopt;
  return FromStats64(*stats);
}

std::optional<LinkCounters> LinkCounters::FromProcNetDev(std::string_view fields) {
  // receive: bytes packets errs drop fifo frame compressed multicast,
  // transmit: bytes packets errs drop fifo colls carrier compressed
  uint64_t f[16];
  const char* at = fields.data();
  const char* end = fields.data() + fields.size();
  for (uint64_t& value : f) {
    // The kernel pads its columns with spaces, most of the line: std::find_if is unrolled.
    at = std::find_if(at, end, [](char c) { return c != ' '; });
    auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc{}) return std::nullopt;
    at = next;
  }
  LinkCounters c;
  c.inOctets = f[0];
  c.inNUcastPkts = f[7];
  c.inUcastPkts = f[1] - std::min(f[7], f[1]);
  c.inDiscards = f[3];
  c.inErrors = f[2];
  c.outOctets = f[8];
  c.outUcastPkts = f[9];
  c.outDiscards = f[11];
  c.outErrors = f[10];
  return c;
}
