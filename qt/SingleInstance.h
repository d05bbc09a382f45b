#pragma once

#include <optional>
#include <string>

// Tells whether another live instance of the program runs: each instance holds an exclusive
// lock on one file, which the system releases when its holder ends in any way, a crash or
// SIGKILL included. The lock is not inherited by programs that the instance starts.
class SingleInstance {
 public:
  explicit SingleInstance(std::string lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The first call takes the lock when it is free and keeps it; later calls give the same
  // answer. Where no lock file can be made, no other instance can be told, and none is assumed.
  bool AnotherRunning();

  // The lock file of the program `name` for this user: in $XDG_RUNTIME_DIR, or else in a
  // private directory /tmp/wirewatch-UID. Empty when neither is usable.
  static std::string DefaultLockPath(const std::string& name);

 private:
  std::string lockPath_;
  int fd_ = -1;
  std::optional<bool> answer_;
};
