#pragma once

#include <cstdint>
#include <vector>

#include "linux/iftable/LinkSnapshot.h"

// The MIB_IFTABLE of a snapshot: its row count, then one 860-byte row per link, in the
// snapshot's order. Only a read of the whole table lays one out; the tick's read of the
// counters takes them from the snapshot.
class IfTableLayout {
 public:
  static void Lay(const LinkSnapshot& snapshot, std::vector<uint8_t>& table);
};
