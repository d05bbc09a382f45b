#include "linux/iftable/ProcNetDev.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr size_t kFirstBytes = 8192;
// The kernel fills a read of a file like this one (a seq_file) with whole lines, up to a page,
// and stops short of that only where the lines end: a read that came back shorter than a page
// by more than the longest line (a name and sixteen 20-digit numbers) was the last, which spares
// the read that would find the end. Should a kernel ever stop earlier, the lines missing make
// the links differ from the rows, and the table reads them from rtnetlink instead. Together with
// the link of each line remembered (LinkSnapshot::TakeCounters), this took a hidden minute with
// loopback only from 0.0110 s to 0.0098 s in one run of bench/footprint.sh: hardly more than
// two copies of one build differ by, but always in its favour, for no more than these lines.
constexpr size_t kPage = 4096;
constexpr size_t kLongestLine = 16 + 16 * 21 + 1;

}  // namespace

ProcNetDev::ProcNetDev(std::string path)
    : path_(std::move(path)), fd_(open(path_.c_str(), O_RDONLY | O_CLOEXEC)), text_(kFirstBytes) {}

ProcNetDev::~ProcNetDev() {
  Close();
}

void ProcNetDev::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ProcNetDev::Read() {
  if (!Fill()) return false;
  Parse();
  return true;
}

// A kernel file tells its length only by being read to its end; each read gives about a page.
bool ProcNetDev::Fill() {
  if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  length_ = 0;
  for (;;) {
    if (text_.size() - length_ < kPage) text_.resize(2 * text_.size());  // room for a page
    long n =
        pread(fd_, text_.data() + length_, text_.size() - length_, static_cast<off_t>(length_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Close();  // opened again on the next read
      return false;
    }
    if (n == 0) return true;
    length_ += static_cast<size_t>(n);
    if (static_cast<size_t>(n) + kLongestLine < kPage) return true;
  }
}

// "  name: counters" after two lines of headings; interface names hold no ':' and no space.
void ProcNetDev::Parse() {
  lines_.clear();
  std::string_view text(text_.data(), length_);
  size_t lines = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (++lines <= 2) continue;
    size_t colon = line.find(':');
    size_t start = line.find_first_not_of(' ');
    if (colon == std::string_view::npos || start >= colon) continue;
    auto counters = LinkCounters::FromProcNetDev(line.substr(colon + 1));
    if (counters) lines_.push_back({line.substr(start, colon - start), *counters});
  }
}
