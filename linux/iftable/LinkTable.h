#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "linux/iftable/LinkIdentities.h"
#include "linux/iftable/LinkReader.h"
#include "linux/iftable/LinkSnapshot.h"
#include "linux/iftable/LinkWatch.h"
#include "linux/iftable/ProcNetDev.h"
#include "platform/IfCounters.h"

// The live interface table behind GetIfTable and the counters read, read so that a call never
// waits long, and so that a read costs the program one wake-up of one thread while the links
// stay as they are. Both calls read the same snapshots: GetIfTable lays the table out from one
// (IfTableLayout), the counters read takes each link's index, identity (LinkIdentities), byte
// counters and speed from it, and lays out no row.
//
// The kernel holds its link lock for seconds while links are torn down by the hundred (in any
// network namespace), and rtnetlink's dumps and some of sysfs wait for that lock. /proc/net/dev
// and the link announcements queued on a socket do not. So a read first takes the
// announcements: where none came, the rows of the latest read stand and only their counters
// are taken, from /proc/net/dev, on the caller's thread. A reader on a thread of its own would
// cost the caller a second wake-up, and the reader one more, at every read: it is asked only
// when links were announced (and for the first read), by the rtnetlink dumps of a LinkReader,
// and the read waits for it up to the deadline of its sources. With more than a few dozen links
// the reader reads the counters at every read, as rtnetlink's statistics cost the kernel less
// than the file by more than the reader's wake-ups cost (the figures of bench/footprint.sh
// for both are by kInlineLinks, in LinkTable.cpp). A read that it does not finish
// in time takes the counters from /proc/net/dev, for the links of the latest snapshot, with
// rows from sysfs for links not seen before; a reader's answer asked for before such a read,
// or before an announcement, may be older than what the table shows, and is dropped, and the
// next read asks afresh. Every counter comes from the kernel's 64-bit statistics, whichever
// the source: a change of source counts no byte twice and loses none.
//
// Where the thread cannot be started, the table says so on stderr, once, and reads on the
// caller's thread: the first read from rtnetlink, the ones after links changed from
// /proc/net/dev and sysfs, which never wait.
//
// A table serves the process that made it. One forked from that process has no reader
// thread, and the reader's lock may have been held at the fork: there every call is refused
// with ERROR_INVALID_HANDLE, said once on stderr; such a process makes a table of its own.
class LinkTable {
 public:
  explicit LinkTable(LinkTableSources sources = {});
  ~LinkTable();
  LinkTable(const LinkTable&) = delete;
  LinkTable& operator=(const LinkTable&) = delete;

  // GetIfTable: the size call takes a snapshot and the fill call that follows gets that same
  // snapshot, so a table that changes between the two calls cannot fail a read. 50 when neither
  // rtnetlink nor /proc/net/dev can be read; 87 without a size; 6 in a forked process.
  uint32_t GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);

  // Every link's index, identity, 64-bit byte counters and speed, into `table`'s rows (in index
  // order); the same results as GetIfTable's size call. A size call and its fill call keep
  // their snapshot whatever counters reads come between them.
  uint32_t ReadCounters(IfCounterTable& table);

  // How the latest snapshot was taken.
  enum class Source { None, Reader, ProcNetDev, Unchanged };
  Source LastSource() const { return lastSource_; }
  // Whether the reader has a thread of its own.
  bool Threaded() const { return thread_ != nullptr; }

 private:
  struct Worker;

  void Start();
  bool Forked() const;
  uint32_t Refuse();
  bool Snapshot();
  bool TakeSnapshot();
  void Identify();
  bool Counters();
  bool FromReader(bool& ok);
  bool Inline();
  bool Follow();
  bool Fallback();
  bool Take(Worker& worker);  // its answer, with the worker's lock held, where there is one

  LinkTableSources sources_;
  int owner_ = 0;       // the process whose table this is
  uint64_t forks_ = 0;  // forks of its line when it was made
  LinkIdentities identities_;
  LinkWatch watch_;
  ProcNetDev proc_;
  std::vector<size_t> rowOfLine_;  // of proc_'s lines in the snapshot
  std::shared_ptr<Worker> worker_;
  std::unique_ptr<std::thread> thread_;  // none where it could not be started
  LinkSnapshot snapshot_;
  std::vector<uint64_t> identity_;                         // of each link of snapshot_
  std::shared_ptr<const LinkSnapshot::Links> identified_;  // the links that identity_ is of
  std::vector<uint8_t> table_;  // laid out by a size call, for its fill call
  bool haveSnapshot_ = false;
  bool linksChanged_ = true;  // since the rows of snapshot_ were read
  // Reads whose counters are newer than a reader's answer asked for before them, and link
  // announcements, which that answer may not show: either drops the answer.
  uint64_t newer_ = 0;
  Source lastSource_ = Source::None;
  bool pending_ = false;
  bool refusalTold_ = false;
};
