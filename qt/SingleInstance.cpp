/*
 * Decides by a non-blocking flock on a per-user file whether another instance runs, and caches
 * that answer; the winner keeps the descriptor open, since closing it would give the lock up.
 */
#include "qt/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A directory that only this user can change: anyone else could plant or hold the lock.
bool PrivateDirectory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

SingleInstance::SingleInstance(std::string lockPath) : lockPath_(std::move(lockPath)) {}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

bool SingleInstance::AnotherRunning() {
  if (answer_) return *answer_;
  // Set before the early returns, so that an empty path or a failed open also caches false.
  answer_ = false;
  if (lockPath_.empty()) return false;
  int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fd_ = fd;
    return false;
  }
  // Only a lock held elsewhere counts as another instance; other flock failures answer false.
  const bool held = errno == EWOULDBLOCK;
  close(fd);
  answer_ = held;
  return held;
}

std::string SingleInstance::DefaultLockPath(const std::string& name) {
  const std::string file = "/" + name + ".lock";
  if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
      runtimeDir && *runtimeDir && PrivateDirectory(runtimeDir))
    return runtimeDir + file;
  const std::string own = "/tmp/wirewatch-" + std::to_string(geteuid());
  // An existing directory must pass the same check as a new one; failing it gives an empty path.
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return PrivateDirectory(own) ? own + file : std::string();
}
