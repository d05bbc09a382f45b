#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "qt/SingleInstance.h"
#include "support/TempDir.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  // A child process that takes the lock, reports through a pipe and waits to be killed.
  pid_t StartHolder() {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      SingleInstance holder(lock);
      const char answer = holder.AnotherRunning() ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'n') << "the holder is the first instance";
    return pid;
  }

  TempDir temp{"wirewatch-lock"};
  std::string dir = temp.path().string();
  std::string lock = dir + "/wirewatch.lock";
};

TEST_F(SingleInstanceTest, FirstHoldsTheLockAndLaterOnesSeeIt) {
  SingleInstance first(lock), second(lock);
  EXPECT_FALSE(first.AnotherRunning());
  EXPECT_TRUE(second.AnotherRunning());
  EXPECT_FALSE(first.AnotherRunning()) << "the same answer every time";
  EXPECT_TRUE(second.AnotherRunning());
}

TEST_F(SingleInstanceTest, ALiveProcessIsSeenAndOneKilledIsNot) {
  pid_t holder = StartHolder();
  EXPECT_TRUE(SingleInstance(lock).AnotherRunning()) << "live first instance";
  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_FALSE(SingleInstance(lock).AnotherRunning()) << "killed with SIGKILL";
}

TEST_F(SingleInstanceTest, NoLockFileMeansNoOtherInstance) {
  EXPECT_FALSE(SingleInstance("").AnotherRunning());
  EXPECT_FALSE(SingleInstance(dir + "/missing/dir/x.lock").AnotherRunning());
}

TEST_F(SingleInstanceTest, DefaultPathIsInAPrivateRuntimeDirectory) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  chmod(dir.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(SingleInstance::DefaultLockPath("wirewatch"), dir + "/wirewatch.lock");
  // A directory that others may write to is not used.
  chmod(dir.c_str(), 0777);
  const std::string fallback = SingleInstance::DefaultLockPath("wirewatch");
  EXPECT_EQ(fallback, "/tmp/wirewatch-" + std::to_string(geteuid()) + "/wirewatch.lock");
  struct stat info {};
  ASSERT_EQ(stat(std::filesystem::path(fallback).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  if (saved)
    setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
