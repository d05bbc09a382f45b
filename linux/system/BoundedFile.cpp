#include "linux/system/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

#include "linux/system/UserNotice.h"

namespace {

void PassOver(const std::string& path, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> guard(lock);
  if (said.insert(path).second) UserNotice::Say("passed over " + path + ": " + why);
}

// Why a file of this kind and size is not read; empty for one that is.
std::string Unfit(const struct stat& st, size_t maxBytes) {
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    return "it holds " + std::to_string(st.st_size) + " bytes, more than the " +
           std::to_string(maxBytes) + " such a file may have";
  return {};
}

// Up to `capacity` bytes of `fd`; nothing when a read fails (sysfs fails the read of the speed of
// a link that is down).
std::optional<std::string> ReadUpTo(int fd, size_t capacity) {
  std::string bytes(capacity, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::optional<std::string> BoundedFile::Read(const std::string& path, size_t maxBytes) {
  // Looked at before it is opened, since opening a device can act on it; and again once open,
  // in case the name was given to another file in between.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  if (std::string why = Unfit(st, maxBytes); !why.empty()) {
    PassOver(path, why);
    return std::nullopt;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  if (fstat(fd, &st) == 0) {
    if (std::string why = Unfit(st, maxBytes); !why.empty()) {
      PassOver(path, why);
    } else {
      // sysfs gives every attribute the size of a page; a file that grows while it is read is
      // cut at the bound.
      const size_t size = static_cast<size_t>(st.st_size);
      text = ReadUpTo(fd, size > 0 && size < maxBytes ? size : maxBytes);
    }
  }
  close(fd);
  return text;
}

std::string BoundedFile::FirstLine(const std::string& path) {
  std::string text = Read(path, kMaxAttributeBytes).value_or("");
  text.resize(std::min(text.find('\n'), text.size()));
  return text;
}
