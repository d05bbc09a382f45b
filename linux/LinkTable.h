#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "linux/LinkReader.h"
#include "linux/LinkSnapshot.h"

// The live interface table behind GetIfTable, read so that a call never waits long.
//
// The kernel holds its link lock for seconds while links are torn down by the hundred (in any
// network namespace), and rtnetlink's dumps and some of sysfs wait for that lock. So a
// LinkReader reads the table on a thread of its own, and a read waits for it up to the
// deadline of its sources. A read that it does not finish in time takes the counters from
// /proc/net/dev instead, for the links of the latest snapshot, which the link lock cannot
// hold up; a reader's answer that comes after such a read is dropped, as its counters may
// be older than the file's, and the next read asks afresh. Every caller of GetIfTable sees
// one thread: the worker is this class's alone.
class LinkTable {
 public:
  explicit LinkTable(LinkTableSources sources = {});
  ~LinkTable();
  LinkTable(const LinkTable&) = delete;
  LinkTable& operator=(const LinkTable&) = delete;

  // GetIfTable: the size call takes a snapshot and the fill call that follows gets that same
  // snapshot, so a table that changes between the two calls cannot fail a read. 50 when neither
  // rtnetlink nor /proc/net/dev can be read; 87 without a size.
  uint32_t GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);

  // How the latest snapshot was taken.
  enum class Source { None, Reader, ProcNetDev, Unchanged };
  Source LastSource() const { return lastSource_; }

 private:
  struct Worker;

  void Start();
  void Restart();
  bool Snapshot();
  bool FromReader(bool& ok);
  bool Fallback();
  bool Take(Worker& worker);  // its answer, with the worker's lock held

  LinkTableSources sources_;
  int owner_ = 0;  // the process whose thread the worker's is
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
  LinkSnapshot snapshot_;
  bool haveSnapshot_ = false;
  uint64_t fallbacks_ = 0;  // reads that took the counters from /proc/net/dev
  Source lastSource_ = Source::None;
  bool pending_ = false;
};
