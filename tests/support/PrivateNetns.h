#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Runs `body` in a forked child that has a network namespace of its own, with a sysfs that
// shows that namespace's interfaces. The namespace ends with the child. Skips the test where
// no namespace can be made (not root, or no user namespaces for it).
inline void InPrivateNetns(const std::function<void()>& body) {
  constexpr int kNoNamespace = 77;
  if (geteuid() != 0) GTEST_SKIP() << "a private network namespace needs root";
  std::fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0)
      _exit(kNoNamespace);
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "no private network namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the checks in the namespace failed (status " << status << "), see above";
}

// Runs `ip` with the words of `args`; its exit status.
inline int Ip(const std::string& args) {
  std::vector<std::string> words{"ip"};
  std::istringstream in(args);
  for (std::string w; in >> w;) words.push_back(w);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp("ip", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
