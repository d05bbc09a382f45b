#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "linux/iftable/LinkCounters.h"
#include "linux/iftable/LinkSnapshot.h"

// The counters of /proc/net/dev (or the file at `path`) written into the rows of a snapshot
// that already has a row for every link: what a read costs when the links stay as they are.
// The kernel serves the file without its link lock, with the same 64-bit counters as
// rtnetlink's statistics. The file stays open from one read to the next, and the row of each
// of its lines is remembered, so that a read compares one name a line.
class ProcNetDevCounters {
 public:
  explicit ProcNetDevCounters(std::string path);
  ~ProcNetDevCounters();
  ProcNetDevCounters(const ProcNetDevCounters&) = delete;
  ProcNetDevCounters& operator=(const ProcNetDevCounters&) = delete;

  // The counters of every link of the file into its row. The one counter the file lacks,
  // unknown protocols, keeps its value. False, with the snapshot unchanged, when the file
  // cannot be read or its links are not exactly the snapshot's.
  bool Update(LinkSnapshot& snapshot);

 private:
  bool Fill();  // the whole file into text_
  bool Parse(const LinkSnapshot& snapshot);
  std::optional<size_t> RowOf(std::string_view name, size_t line, const LinkSnapshot& snapshot);
  void Close();

  std::string path_;
  int fd_ = -1;
  std::vector<char> text_;
  size_t length_ = 0;
  std::vector<size_t> rowOfLine_;                      // as found by the latest reads
  std::vector<std::pair<size_t, LinkCounters>> read_;  // of this read: row and counters
};
