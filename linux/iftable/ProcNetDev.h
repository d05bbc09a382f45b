#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "linux/iftable/LinkCounters.h"

// /proc/net/dev (or the file at `path`): the links of the namespace and their counters, which
// the kernel serves without its link lock, from the same 64-bit statistics as rtnetlink's. The
// file is opened with the object and stays open from one read to the next, so that a read
// costs one system call where the file fits a page, and the text stays in one buffer.
class ProcNetDev {
 public:
  struct Line {
    std::string_view name;  // in the text of the latest read
    LinkCounters counters;  // the file has no count of unknown protocols: 0
  };

  explicit ProcNetDev(std::string path);
  ~ProcNetDev();
  ProcNetDev(const ProcNetDev&) = delete;
  ProcNetDev& operator=(const ProcNetDev&) = delete;

  // Reads the file again; false when it cannot be read. Lines that do not parse are left out.
  bool Read();
  // The links of the latest good read, in the file's order; valid until the next read.
  std::span<const Line> Lines() const { return lines_; }

 private:
  bool Fill();  // the whole file into text_
  void Parse();
  void Close();

  std::string path_;
  int fd_ = -1;
  std::vector<char> text_;
  size_t length_ = 0;
  std::vector<Line> lines_;
};
