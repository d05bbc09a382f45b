#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "linux/iftable/LinkSnapshot.h"

// Which link holds each index, as the counters read tells it: a value of its own for every
// link, so that the counters of a link made anew under an index another had are not taken for
// the old link's. A link keeps its value from one snapshot to the next while its index stays
// and no deletion of that index was announced; a link not seen before (in any snapshot: one
// of the reader's or one that followed /proc/net/dev) takes a fresh value from a counter of
// the whole process, so that no two tables of a process give one value to two links.
//
// Where announcements were lost, a link deleted and made anew under its index between two
// snapshots keeps the old one's value: taken for the same link, whose 64-bit counters went
// back. That is tolerable only because the core takes a 64-bit counter that went back for a
// reset and adds nothing for it; the rest of the time the deletion's announcement tells.
class LinkIdentities {
 public:
  // The deletion of the link at `index` was announced: a link there in the next snapshot is
  // another.
  void Deleted(int32_t index);

  // The value of each link of `links`, in their order, into `out`; takes the deletions
  // announced so far.
  void Assign(const LinkSnapshot::Links& links, std::vector<uint64_t>& out);

  bool DeletionsPending() const { return !deleted_.empty(); }

 private:
  std::vector<std::pair<int32_t, uint64_t>> known_;  // by index
  std::vector<int32_t> deleted_;
};
