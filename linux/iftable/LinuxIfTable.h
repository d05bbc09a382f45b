#pragma once

#include <cstdint>
#include <memory>

#include "platform/IfTable.h"

class LinkTable;

// GetIfTable over the live system (rtnetlink link statistics, /proc/net/dev counters, sysfs
// speed). Whoever reads the table makes one and keeps it: it keeps what it learnt of the links
// from one read to the next, and a thread for the reads that may wait for the kernel. It serves
// the process that made it (see linux/iftable/LinkTable.h).
class LinuxIfTable {
 public:
  LinuxIfTable();
  ~LinuxIfTable();
  LinuxIfTable(const LinuxIfTable&) = delete;
  LinuxIfTable& operator=(const LinuxIfTable&) = delete;

  uint32_t GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);
  // GetIfTable as the core takes it, over this table, which must outlive it.
  GetIfTableFn Function();

 private:
  std::unique_ptr<LinkTable> table_;
};
