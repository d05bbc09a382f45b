#pragma once

#include <optional>
#include <string>

// Tells whether another live instance of the program runs for this user. Each instance holds an
// exclusive lock on one file in a directory that only this user can write, which the system
// releases when its holder ends in any way, a crash or SIGKILL included; the lock is not
// inherited by programs that the instance starts. Where no such directory can be had, the
// instance holds a local socket of the abstract namespace instead, which also goes with its
// holder and whose holder's user can be asked: a name that another user took tells nothing.
// Nobody but this user can thus make the program think that it runs, or keep it from knowing.
class SingleInstance {
 public:
  // Where the instance is told: a lock file, or else a socket name (without the leading NUL).
  struct Place {
    std::string lockPath;
    std::string socketName;
    std::string why;  // why there is no lock file, or empty
  };

  explicit SingleInstance(std::string lockPath);
  explicit SingleInstance(Place place);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The first call takes the lock (or the socket) when it is free and keeps it; later calls give
  // the same answer. Where neither can tell, none is assumed. The first call says on stderr when
  // another instance runs, and why it cannot tell where it cannot.
  bool AnotherRunning();

  // The directories that DefaultLockPath looks in; tests give their own.
  struct Roots {
    std::string runtime = "/run/user";  // the user's runtime directory is RUNTIME/UID
    std::string shared = "/tmp";
  };

  // Where the program `name` is told for this user, from nothing that a session's environment
  // says, so that copies started with different variables (with and without XDG_RUNTIME_DIR,
  // say) still see each other: a lock file in the user's runtime directory when that is private,
  // else in a private directory SHARED/NAME-UID that is made when missing; where neither is this
  // user's alone, the socket NAME-UID. A copy that keeps its settings in a store of its own
  // (`store`, the path it was given; empty for the user's usual one) is told apart by it.
  static Place DefaultLockPath(const std::string& name, const std::string& store,
                               const Roots& roots);
  static Place DefaultLockPath(const std::string& name, const std::string& store = {});

 private:
  bool LockHeld();
  bool SocketHeld();
  // Says why no other instance can be told, with the system's words for `error` when not 0;
  // false, as none is then assumed.
  static bool CannotTell(const std::string& why, int error = 0);

  Place place_;
  int fd_ = -1;
  std::optional<bool> answer_;
};
