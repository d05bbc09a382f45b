#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "iphelper/ByteCounts.h"
#include "iphelper/CInterfaces.h"
#include "platform/IfCounters.h"
#include "platform/IfTable.h"

// Reads the interface table into records, and the interfaces' counters into the byte totals.
// The totals are counted as ByteCounts counts them: from the first read on they grow by the
// bytes that flowed, and never go back. The counters come from the platform's own counter read
// where it has one (64-bit, and cheaper than the table), else from the table's rows.
class CIpHelper {
 public:
  using MsgBoxFn = std::function<void(const std::string& prompt, const std::string& title)>;

  CIpHelper(GetIfTableFn getIfTable, MsgBoxFn msgBox);
  CIpHelper(GetIfTableFn getIfTable, ReadIfCountersFn readCounters, MsgBoxFn msgBox);

  // Holds vData in place of the collection; reads nothing and leaves the totals alone.
  void Interfaces(std::shared_ptr<CInterfaces> vData);
  // Reads the table again: a new, complete collection, never none; empty after a failed read.
  // The totals take the counters of the same moment.
  std::shared_ptr<CInterfaces> Interfaces();
  // Reads the counters again, into the totals only: what a tick needs, without records.
  void ReadCounters();
  // The bytes received and sent: the sums at the first read, and every byte counted since.
  uint64_t BytesReceived() const { return counts_.Received(); }
  uint64_t BytesSent() const { return counts_.Sent(); }

 private:
  void LoadInterfaces();
  bool ReadTable();
  void CountTableRows();
  void Count(const std::shared_ptr<CInterfaces>& records);
  void NotSupported();

  std::shared_ptr<CInterfaces> mcolInterfaces;
  ByteCounts counts_;

  GetIfTableFn getIfTable_;
  ReadIfCountersFn readCounters_;  // none: the table's rows are counted
  MsgBoxFn msgBox_;
  IfCounterTable counters_;  // kept for its room, as the table's buffer is
  // True while this object's message box is open, so that the reads that run meanwhile do not
  // stack a second box on top of it.
  bool messageBoxOpen_ = false;
  // The latest read's table, kept for its room: a read every half second need not allocate it.
  std::vector<uint8_t> buffer_;
};
