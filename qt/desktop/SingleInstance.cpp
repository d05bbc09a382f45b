/*
 * Finds out whether another copy runs for this user by taking something only one process can hold.
 * DefaultLockPath picks the place: a lock file in a directory of the user's own, or else an
 * abstract socket name with the reason for it. AnotherRunning tries that place once, through
 * LockHeld or SocketHeld, and keeps the answer. The descriptor that won stays in fd_ until the
 * destructor closes it, which gives the place up. A failure to find out counts as no other copy.
 */
#include "qt/desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "linux/system/UserNotice.h"

namespace {

// A directory that only this user can change: anyone else could plant or hold the lock.
bool PrivateDirectory(const std::string& path) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a directory fails here. Mode 0755 passes,
  // 0775 does not.
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The abstract-namespace address of `name`; its length goes to `length`.
sockaddr_un AbstractAddress(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The first byte of sun_path stays zero, which marks an abstract name; a name too long for the
  // rest is cut.
  const size_t bytes = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), bytes);
  // Every byte counted belongs to an abstract name, so the length must stop at the last one:
  // trailing zeros would make it a different address.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes);
  return address;
}

// The user whose process listens on the socket, or -1 when none can be asked.
long ListenersUser(const sockaddr_un& address, socklen_t length) {
  // Non-blocking, so that a listener with a full queue makes connect fail at once instead of
  // holding up the start.
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return -1;
  long user = -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
    user = static_cast<long>(peer.uid);
  close(probe);
  return user;
}

// A short name for a store's path that stays the same from build to build (FNV-1a, 64 bits): it
// goes into a file name, where the path itself may not fit.
std::string StoreKey(const std::string& store) {
  // The path need not exist yet, and different spellings of it (relative, with dots, through
  // links) give one key.
  std::error_code error;
  std::string path =
      std::filesystem::weakly_canonical(std::filesystem::absolute(store, error), error);
  if (error) path = store;
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : path) hash = (hash ^ c) * 1099511628211ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace

SingleInstance::SingleInstance(std::string lockPath) : place_{std::move(lockPath), {}, {}} {}

SingleInstance::SingleInstance(Place place) : place_(std::move(place)) {}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

bool SingleInstance::AnotherRunning() {
  // Trying again would open the file anew, and flock would then refuse this process because of its
  // own first lock.
  if (answer_) return *answer_;
  if (!place_.why.empty()) UserNotice::Say(place_.why);
  answer_ = place_.lockPath.empty() ? SocketHeld() : LockHeld();
  if (*answer_)
    UserNotice::Say(
        "already running for this user; double-click its icon in the notification area to "
        "show its window");
  return *answer_;
}

bool SingleInstance::LockHeld() {
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding the
  // lock after this one ends.
  int fd = open(place_.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return CannotTell("the lock " + place_.lockPath + " cannot be made", errno);
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fd_ = fd;
    return false;
  }
  // Saved first, since close may change errno.
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ||
         CannotTell("the lock " + place_.lockPath + " cannot be taken", error);
}

bool SingleInstance::SocketHeld() {
  if (place_.socketName.empty()) return false;
  socklen_t length = 0;
  const sockaddr_un address = AbstractAddress(place_.socketName, length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Listening matters as well as the name: ListenersUser can only learn the owner by connecting.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      listen(fd, SOMAXCONN) == 0) {
    fd_ = fd;
    return false;
  }
  const int error = errno;
  close(fd);
  // Abstract names are shared by all users, so a taken name alone proves nothing; its listener
  // must run as this user.
  const long user = error == EADDRINUSE ? ListenersUser(address, length) : -1;
  if (user == static_cast<long>(geteuid())) return true;
  const std::string socket = "the local socket @" + place_.socketName;
  return user >= 0 ? CannotTell(socket + " belongs to user " + std::to_string(user))
                   : CannotTell(socket + " cannot be had", error);
}

bool SingleInstance::CannotTell(const std::string& why, int error) {
  UserNotice::Say("cannot tell whether another copy runs: " + why +
                  (error ? std::string(": ") + std::strerror(error) : std::string()) +
                  "; this one runs");
  return false;
}

SingleInstance::Place SingleInstance::DefaultLockPath(const std::string& name,
                                                      const std::string& store,
                                                      const Roots& roots) {
  const std::string user = std::to_string(geteuid());
  // Copies with different stores get different keys and do not exclude each other.
  const std::string key = store.empty() ? name : name + "-" + StoreKey(store);
  const std::string file = "/" + key + ".lock";
  const std::string runtime = roots.runtime + "/" + user;
  if (PrivateDirectory(runtime)) return {runtime + file, {}, {}};
  const std::string own = roots.shared + "/" + name + "-" + user;
  // A directory left by an earlier run is fine, but it has to pass the same check as a new one.
  if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && PrivateDirectory(own))
    return {own + file, {}, {}};
  return {{},
          key + "-" + user,
          "no directory of this user's own for the single-instance lock: neither " + runtime +
              " nor " + own + " is a directory of this user's alone; a local socket tells instead"};
}

SingleInstance::Place SingleInstance::DefaultLockPath(const std::string& name,
                                                      const std::string& store) {
  return DefaultLockPath(name, store, Roots{});
}
