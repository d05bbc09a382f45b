#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"
#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"

class ProcNetDev;

// What the table shows of one link apart from its counters: the fields of its row.
struct LinkShown {
  LinkAttributes attributes;
  uint32_t ifType = 0;
  uint64_t speed = 0;  // bits per second, 0 where not known
  std::string description;
  uint32_t operStatus = 0;
  uint32_t lastChange = 0;  // up-time in hundredths of a second

  bool operator==(const LinkShown&) const = default;
};

// One reading of the interface table: the links in index order and the counters of each.
// The links change far less often than the counters, which every read takes: the snapshots of
// one set of links share it, and a read that finds the links as they were copies none of it.
struct LinkSnapshot {
  using Links = std::vector<LinkShown>;

  std::shared_ptr<const Links> links = std::make_shared<const Links>();
  std::vector<LinkCounters> counters;  // one per link, in the same order

  size_t Size() const { return links->size(); }

  // The counters of the file's latest read, where its links are exactly the snapshot's, by
  // name; the one counter the file lacks, unknown protocols, keeps its value. False, with the
  // snapshot unchanged, where they are not. `rowOfLine` remembers the link of each line, so
  // that a read compares one name a line while the file lists them as before.
  bool TakeCounters(const ProcNetDev& file, std::vector<size_t>& rowOfLine);

  // Follows the links of the file's latest read: links still there (by name, and by index
  // where sysfs tells it) keep what is shown of them and take the file's counters, as
  // TakeCounters does; links gone are dropped; links not seen before are shown from sysfs,
  // without a speed, since sysfs answers that under the link lock, and with `lastChange`.
  void FollowProcNetDev(const ProcNetDev& file, const DescriptionSources& sysfs,
                        uint32_t lastChange);
};
