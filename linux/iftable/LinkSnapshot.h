#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"

// One reading of the interface table: the MIB_IFTABLE bytes and the name of the link of each
// row, in row order.
struct LinkSnapshot {
  std::vector<uint8_t> table;
  std::vector<std::string> names;
  uint64_t layout = 0;  // the reader's layout that the rows are in; 0 for none of its own

  // Brings the counters up to date from /proc/net/dev (or the file at `procNetDev`), which the
  // kernel serves without its link lock: the rows of links still there get their counters
  // (the same 64-bit counters rtnetlink gives, so no byte is counted twice or lost; the one
  // counter the file lacks, unknown protocols, keeps its value), rows of links gone are
  // dropped, and links not seen before get rows from sysfs, without a speed, since sysfs
  // answers that under the link lock too. `lastChange` goes to those new rows. False, with the
  // snapshot unchanged, when the file cannot be read. The rows are then in no reader's layout.
  bool FollowProcNetDev(const std::string& procNetDev, const DescriptionSources& sysfs,
                        uint32_t lastChange);
};
