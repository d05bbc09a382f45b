#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The byte counters of one interface, as wide as the platform keeps them: what a tick needs,
// without the rest of the table's row.
struct IfCounterRow {
  uint32_t index = 0;  // dwIndex in the interface table
  // Which link holds the index: a link made anew under an index (or a name) that another had
  // before gets another value, so that its counters are not taken for the old link's. 0 where
  // the platform cannot tell links apart by more than their index.
  uint64_t link = 0;
  uint64_t inOctets = 0;
  uint64_t outOctets = 0;
  uint64_t speed = 0;  // bits per second, 0 where not known
};

struct IfCounterTable {
  std::vector<IfCounterRow> rows;
  // 32 where the counters are the table's own and wrap at 2^32; 64 where they are the
  // platform's 64-bit counters, which never wrap in practice: one that goes back was reset.
  uint32_t counterBits = 64;
};

// Replaces the rows of `table` with every interface's counters now. 0 on success; 50
// (ERROR_NOT_SUPPORTED) where no table can be read on this system; any other code for a read
// that failed this time.
using ReadIfCountersFn = std::function<uint32_t(IfCounterTable& table)>;
