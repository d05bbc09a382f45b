#pragma once

#include <cstdint>
#include <memory>

#include "platform/IfCounters.h"
#include "platform/IfTable.h"

class LinkTable;

// GetIfTable over the live system (rtnetlink link statistics, /proc/net/dev counters, sysfs
// speed), and the read of every link's 64-bit byte counters that a tick needs, without the
// table's rows. Whoever reads the table makes one and keeps it: it keeps what it learnt of the
// links from one read to the next, and a thread for the reads that may wait for the kernel. It
// serves the process that made it (see linux/iftable/LinkTable.h).
class LinuxIfTable {
 public:
  LinuxIfTable();
  ~LinuxIfTable();
  LinuxIfTable(const LinuxIfTable&) = delete;
  LinuxIfTable& operator=(const LinuxIfTable&) = delete;

  uint32_t GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);
  // GetIfTable as the core takes it, over this table, which must outlive it.
  GetIfTableFn Function();

  // The counters of every link now, from the same snapshots as GetIfTable's (counterBits 64).
  uint32_t ReadCounters(IfCounterTable& table);
  // ReadCounters as the core takes it, over this table, which must outlive it.
  ReadIfCountersFn CountersFunction();

 private:
  std::unique_ptr<LinkTable> table_;
};
