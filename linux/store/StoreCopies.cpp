#include "linux/store/StoreCopies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// The copies this program made, oldest first, are listed in "<path>.copies", one a line:
// "<device>:<inode>:<change time in ns> <name>". Only what is listed there is ever removed, and
// only while the name still holds that very file (an inode number alone can be given again to a
// later file), a regular one of this user's: a name of the copies' shape that
// another hand made, or a time in a name that a wrong clock wrote, decides nothing.
struct MadeCopy {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t changed = 0;
  std::string name;

  static MadeCopy Of(const struct stat& st, std::string name) {
    return {st.st_dev, st.st_ino, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec,
            std::move(name)};
  }
  bool Is(const struct stat& st) const {
    const MadeCopy now = Of(st, {});
    return now.device == device && now.inode == inode && now.changed == changed;
  }
};

constexpr size_t kMaxLedgerBytes = 64 * 1024;

std::string LedgerOf(const std::string& path) {
  return path + ".copies";
}

std::vector<MadeCopy> ReadLedger(const std::string& ledger) {
  std::vector<MadeCopy> copies;
  int fd = open(ledger.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return copies;
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      st.st_size <= static_cast<off_t>(kMaxLedgerBytes)) {
    text.resize(kMaxLedgerBytes);
    ssize_t n = read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  close(fd);
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    unsigned long long device = 0, inode = 0;
    long long changed = 0;
    int used = 0;
    const std::string entry(line);
    if (std::sscanf(entry.c_str(), "%llu:%llu:%lld %n", &device, &inode, &changed, &used) != 3 ||
        used <= 0)
      continue;
    MadeCopy copy{static_cast<dev_t>(device), static_cast<ino_t>(inode), changed,
                  entry.substr(used)};
    if (!copy.name.empty() && copy.name.find('/') == std::string::npos) copies.push_back(copy);
  }
  return copies;
}

// Replaces the list in one rename, so that a crash leaves the old list or the new one.
void WriteLedger(const std::string& ledger, const std::vector<MadeCopy>& copies) {
  std::string text;
  for (const MadeCopy& copy : copies)
    text += std::to_string(copy.device) + ":" + std::to_string(copy.inode) + ":" +
            std::to_string(copy.changed) + " " + copy.name + "\n";
  const std::string next = ledger + ".new";
  int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = fsync(fd) == 0 && written;
  close(fd);
  if (!written || rename(next.c_str(), ledger.c_str()) != 0) unlink(next.c_str());
}

// Removes `file` when it is still the very copy this program made; whether it was.
bool RemoveOwnFile(const std::string& file, const MadeCopy& copy) {
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      !copy.Is(st))
    return false;
  return unlink(file.c_str()) == 0;
}

}  // namespace

// Moves the damaged file, and the journal files that belong to it, to
// "<path>.corrupt-<time>[-n]" without replacing anything there. Returns the new path or empty.
std::string StoreCopies::MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  for (int n = 2; renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
       ++n) {
    if (errno != EEXIST || n > 100) return {};
    target = base + "-" + std::to_string(n);
  }
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    std::string from = path + companion;
    std::string to = target + companion;
    renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  return target;
}

// Lists the copy just made at `aside` and removes the copies this program made before it beyond
// the newest kKeptCopies, with their journals, so that a store that keeps being damaged does not
// fill the disk.
void StoreCopies::KeepNewest(const std::string& path, const std::string& aside) {
  struct stat st {};
  if (lstat(aside.c_str(), &st) != 0) return;
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const std::string ledger = LedgerOf(path);
  MadeCopy made = MadeCopy::Of(st, aside.substr(aside.rfind('/') + 1));
  // An older entry of the same name is gone already: the name holds the new copy now.
  std::vector<MadeCopy> copies;
  for (MadeCopy& copy : ReadLedger(ledger))
    if (copy.name != made.name) copies.push_back(std::move(copy));
  copies.push_back(std::move(made));
  const size_t surplus = copies.size() > kKeptCopies ? copies.size() - kKeptCopies : 0;
  for (size_t i = 0; i < surplus; ++i) {
    const std::string file = dir + copies[i].name;
    if (!RemoveOwnFile(file, copies[i])) continue;
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
      struct stat companionSt {};
      if (lstat((file + companion).c_str(), &companionSt) == 0 && S_ISREG(companionSt.st_mode) &&
          companionSt.st_uid == geteuid())
        unlink((file + companion).c_str());
    }
  }
  copies.erase(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(surplus));
  WriteLedger(ledger, copies);
}
