#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The interface table's counters of one link, from the kernel's 64-bit statistics. The table
// keeps their low 32 bits.
struct LinkCounters {
  uint64_t inOctets = 0;
  uint64_t inUcastPkts = 0;
  uint64_t inNUcastPkts = 0;
  uint64_t inDiscards = 0;
  uint64_t inErrors = 0;
  uint64_t inUnknownProtos = 0;
  uint64_t outOctets = 0;
  uint64_t outUcastPkts = 0;
  uint64_t outNUcastPkts = 0;
  uint64_t outDiscards = 0;
  uint64_t outErrors = 0;

  // From the payload of an RTM_NEWSTATS message asked for IFLA_STATS_LINK_64; `index` is the
  // link's. None when the message is too short or carries no 64-bit statistics.
  static std::optional<LinkCounters> FromNewStats(std::span<const uint8_t> payload, int32_t& index);
  // From the IFLA_STATS64 attribute of an RTM_NEWLINK payload.
  static std::optional<LinkCounters> FromNewLink(std::span<const uint8_t> payload);
  // From the part of a /proc/net/dev line after "name:": sixteen decimal numbers.
  static std::optional<LinkCounters> FromProcNetDev(std::string_view fields);
};
