/*
 * Checks the guard that tells whether another copy of the program runs, by lock file or by local
 * socket, and the choice of the place for it. Guards are set against each other within one process
 * and against a forked child, which can be killed or run as another user. The tests of the place
 * build their own runtime and shared directories under a temporary one, so the real ones play no
 * part.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "qt/desktop/SingleInstance.h"
#include "support/TempDir.h"

namespace {

// A child process that takes the guard at `where` (as "nobody" where asked), reports through a
// pipe whether it saw another instance, and waits to be killed.
template <class Where>
pid_t StartHolder(const Where& where, bool asNobody = false) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group.
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    SingleInstance holder(where);
    const char answer = holder.AnotherRunning() ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    // pause returns after a handled signal, hence the loop; the guard must stay in scope until the
    // process is killed. The caller has to kill and reap it.
    for (;;) pause();
  }
  // With the parent's copy of the write end closed, a child that exits early makes the read below
  // return 0 instead of blocking forever.
  close(ready[1]);
  char answer = 0;
  EXPECT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'n') << "the holder is the first instance";
  return pid;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  TempDir temp{"wirewatch-lock"};
  std::string dir = temp.path().string();
  std::string lock = dir + "/wirewatch.lock";
};

TEST_F(SingleInstanceTest, FirstHoldsTheLockAndLaterOnesSeeIt) {
  // Both guards are in one process, so the lock must also conflict between two objects. Classic
  // POSIX record locks belong to the process and would let both through.
  SingleInstance first(lock), second(lock);
  EXPECT_FALSE(first.AnotherRunning());
  EXPECT_TRUE(second.AnotherRunning());
  EXPECT_FALSE(first.AnotherRunning()) << "the same answer every time";
  EXPECT_TRUE(second.AnotherRunning());
}

TEST_F(SingleInstanceTest, ALiveProcessIsSeenAndOneKilledIsNot) {
  pid_t holder = StartHolder(lock);
  EXPECT_TRUE(SingleInstance(lock).AnotherRunning()) << "live first instance";
  // SIGKILL cannot be caught, so no destructor runs in the child and the release has to come from
  // the system.
  kill(holder, SIGKILL);
  int status = 0;
  // Waiting makes sure the child is gone, and its descriptors closed, before the next guard asks.
  waitpid(holder, &status, 0);
  EXPECT_FALSE(SingleInstance(lock).AnotherRunning()) << "killed with SIGKILL";
}

TEST_F(SingleInstanceTest, NoLockFileMeansNoOtherInstanceAndSaysSo) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SingleInstance(dir + "/missing/dir/x.lock").AnotherRunning());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "wirewatch: cannot tell whether another copy runs: the lock " + dir +
                "/missing/dir/x.lock cannot be made: No such file or directory; this one runs\n");
}

// XDG_RUNTIME_DIR as a test sets it, put back afterwards.
class RuntimeDirSetting {
 public:
  explicit RuntimeDirSetting(const char* value) {
    // The value is copied, because setenv may invalidate the pointer that getenv returned.
    if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) saved_ = saved;
    value ? setenv("XDG_RUNTIME_DIR", value, 1) : unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeDirSetting() {
    // A variable that was set but empty is put back as empty; only one that was missing is unset.
    saved_ ? setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(SingleInstanceTest, TheLockIsInThePrivateRuntimeDirectoryOrAPrivateOneOfItsOwn) {
  const std::string user = std::to_string(geteuid());
  const SingleInstance::Roots roots{dir + "/run", dir + "/shared"};
  ASSERT_EQ(mkdir(roots.shared.c_str(), 0700), 0);
  // The umask cuts the mode given to mkdir, so chmod sets the full one.
  chmod(roots.shared.c_str(), 01777);
  ASSERT_EQ(mkdir(roots.runtime.c_str(), 0755), 0);
  const std::string runtime = roots.runtime + "/" + user;
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  EXPECT_EQ(SingleInstance::DefaultLockPath("wirewatch", {}, roots).lockPath,
            runtime + "/wirewatch.lock");
  // A runtime directory that others may write to is not used.
  chmod(runtime.c_str(), 0777);
  const SingleInstance::Place place = SingleInstance::DefaultLockPath("wirewatch", {}, roots);
  const std::string own = roots.shared + "/wirewatch-" + user;
  EXPECT_EQ(place.lockPath, own + "/wirewatch.lock");
  EXPECT_EQ(place.why, "");
  struct stat info {};
  // The test never makes this directory, so DefaultLockPath itself must have created it, with mode
  // 0700.
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Whatever a session's environment names, copies of one user with one store find the same place,
// and a copy with a store of its own another.
TEST_F(SingleInstanceTest, ThePlaceDependsOnTheUserAndTheStoreAloneNotOnTheEnvironment) {
  const SingleInstance::Roots roots{dir + "/run", dir + "/shared"};
  ASSERT_EQ(mkdir(roots.shared.c_str(), 0700), 0);
  const std::string store = dir + "/store.sqlite3";
  std::string usual, own;
  for (const char* runtimeDir :
       {static_cast<const char*>(nullptr), "", "/nonexistent", dir.c_str()}) {
    RuntimeDirSetting runtime(runtimeDir);
    const std::string shown = runtimeDir ? runtimeDir : "(unset)";
    const std::string a = SingleInstance::DefaultLockPath("wirewatch", {}, roots).lockPath;
    const std::string b = SingleInstance::DefaultLockPath("wirewatch", store, roots).lockPath;
    // The first pass, with the variable unset, fixes the two paths that the later passes must
    // match.
    if (usual.empty()) usual = a, own = b;
    EXPECT_EQ(a, usual) << "XDG_RUNTIME_DIR " << shown;
    EXPECT_EQ(b, own) << "XDG_RUNTIME_DIR " << shown;
  }
  EXPECT_NE(usual, own);
  EXPECT_EQ(SingleInstance::DefaultLockPath("wirewatch", dir + "/./store.sqlite3", roots).lockPath,
            own)
      << "the same store by another path";
  EXPECT_NE(SingleInstance::DefaultLockPath("wirewatch", dir + "/other.sqlite3", roots).lockPath,
            own);
}

// What another local user can put where the private directory would be made: none of it may
// switch the guard off, so each gives the socket instead, with the reason said.
TEST_F(SingleInstanceTest, AnythingButADirectoryOfThisUsersAloneGivesTheSocket) {
  // plant puts something at the path the private directory would have; elsewhere is a second free
  // path beside it.
  struct Case {
    const char* what;
    void (*plant)(const std::string& path, const std::string& elsewhere);
    bool needsRoot;
  };
  const Case cases[] = {
      {"a directory others may write to",
       [](const std::string& path, const std::string&) {
         mkdir(path.c_str(), 0700);
         chmod(path.c_str(), 0777);
       },
       false},
      {"a symbolic link to a private directory",
       [](const std::string& path, const std::string& elsewhere) {
         // The target alone would pass as private, so the refusal must come from looking at the
         // link itself and not at what it points to.
         mkdir(elsewhere.c_str(), 0700);
         EXPECT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
       },
       false},
      {"a file",
       [](const std::string& path, const std::string&) { close(creat(path.c_str(), 0600)); },
       false},
      {"another user's private directory",
       [](const std::string& path, const std::string&) {
         mkdir(path.c_str(), 0700);
         EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
       },
       true},
  };
  const std::string name = "wirewatch-" + std::to_string(geteuid());
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) continue;
    // Each case plants under the same name, so each needs a fresh shared directory.
    TempDir shared("wirewatch-shared");
    c.plant(shared.path() / name, shared.path() / "elsewhere");
    const SingleInstance::Place place =
        SingleInstance::DefaultLockPath("wirewatch", {}, {shared.path() / "run", shared.path()});
    EXPECT_EQ(place.lockPath, "") << c.what;
    EXPECT_EQ(place.socketName, name) << c.what;
    // The reason must name both refused places: the planted one, and the runtime directory, which
    // does not exist here.
    EXPECT_NE(place.why.find((shared.path() / name).string()), std::string::npos)
        << c.what << ": " << place.why;
    EXPECT_NE(place.why.find((shared.path() / "run").string() + "/" + std::to_string(geteuid())),
              std::string::npos)
        << place.why;
  }
}

TEST_F(SingleInstanceTest, TheSocketTellsASecondInstanceAndGoesWithItsHolder) {
  // An empty lock path selects the socket. The process id in the name keeps test runs at the same
  // time apart.
  const SingleInstance::Place place{"", "wirewatch-test-" + std::to_string(getpid()), ""};
  {
    SingleInstance first(place), second(place);
    EXPECT_FALSE(first.AnotherRunning());
    ::testing::internal::CaptureStderr();
    // Asked twice on purpose: the answer repeats but the message must not.
    EXPECT_TRUE(second.AnotherRunning());
    EXPECT_TRUE(second.AnotherRunning());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "wirewatch: already running for this user; double-click its icon in the "
              "notification area to show its window\n")
        << "said once";
  }
  EXPECT_FALSE(SingleInstance(place).AnotherRunning()) << "the first holder has ended";
}

// Another user who takes the name first learns nothing and stops nothing: the program runs.
TEST_F(SingleInstanceTest, ASocketThatAnotherUserHoldsTellsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = "wirewatch-test-other-" + std::to_string(getpid());
  pid_t squatter = StartHolder(SingleInstance::Place{"", name, ""}, true);
  ::testing::internal::CaptureStderr();
  // The name is taken, yet the answer is no, because the holder's user id is 65534 and not this
  // process's.
  EXPECT_FALSE(SingleInstance(SingleInstance::Place{"", name, ""}).AnotherRunning());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The child would otherwise wait forever and keep the name.
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
  EXPECT_EQ(said, "wirewatch: cannot tell whether another copy runs: the local socket @" + name +
                      " belongs to user 65534; this one runs\n");
}

}  // namespace
