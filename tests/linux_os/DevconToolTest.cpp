#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "resources/Resources.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program. Run hands the block to the child, so a PATH
// changed by FakeIp reaches the script too.
extern char** environ;

namespace {

struct Outcome {
  // The raw wait status, not the exit code: an exit with 2 is stored as 512, so the tests unpack
  // it with WEXITSTATUS. It stays -1 when the spawn fails, which no check for 0 accepts.
  int status = -1;
  std::string out;
  std::string err;
};

// The embedded tool, written out as the program writes it, and run by sh with its output kept.
class DevconToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto tool = FindResource("CUSTOM", "DEVCON.EXE");
    ASSERT_TRUE(tool);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a test runs it. No execute bit is set; Devcon passes the path to sh instead.
    std::ofstream(dir / "devcon.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(tool->data()),
               static_cast<std::streamsize>(tool->size()));
  }

  Outcome Run(std::vector<std::string> argv) {
    // The pointers refer to the strings of `argv`, which is taken by value for that reason and
    // must not change until the spawn has returned. The null entry ends the list.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to files that O_TRUNC empties, so one Run never shows the output of
    // the one before.
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome o;
    // posix_spawnp returns an error number, 0 meaning success. Waiting here also means the output
    // files are complete when they are read below.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
      waitpid(pid, &o.status, 0);
    posix_spawn_file_actions_destroy(&actions);
    o.out = ReadAll(dir / "out");
    o.err = ReadAll(dir / "err");
    return o;
  }

  Outcome Devcon(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/bin/sh", (dir / "devcon.exe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
  }

  // An `ip` that only records how it was called, first in PATH.
  void FakeIp() {
    fs::create_directory(dir / "bin");
    // Streaming an fs::path writes it in double quotes, which also quotes the redirection target
    // in the script. Each call appends one line, so the log keeps the order of the calls.
    std::ofstream(dir / "bin" / "ip") << "#!/bin/sh\necho \"$*\" >> " << (dir / "ip.log") << "\n";
    fs::permissions(dir / "bin" / "ip", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":" + getenv("PATH")).c_str(), 1);
  }

  TempDir temp{"ww-devcon"};
  // Initialised from `temp`, so it must stay declared after it.
  fs::path dir = temp.path();
};

TEST_F(DevconToolTest, HelpShowsTheUsage) {
  Outcome o = Devcon({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Usage: devcon restart @NET\\<interface>"), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "");
}

TEST_F(DevconToolTest, RestartTakesTheInterfaceDownThenUp) {
  FakeIp();
  Outcome o = Devcon({"restart", "@NET\\lo"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadAll(dir / "ip.log"), "link set dev lo down\nlink set dev lo up\n");
}

TEST_F(DevconToolTest, RefusesEverythingElseWithoutRunningIp) {
  FakeIp();
  // The long name has 16 letters, one over the limit. The last name passes the checks of form and
  // length, so it gets as far as the lookup.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "unknown command"},
      {{"restart"}, "expected: devcon restart"},
      {{"restart", "@NET\\lo", "again"}, "expected: devcon restart"},
      {{"--help", "x"}, "unknown command"},
      {{"stop", "@NET\\lo"}, "unknown command"},
      {{"restart", "@PCI\\lo"}, "only devices of the form"},
      {{"restart", "NET\\lo"}, "only devices of the form"},
      {{"restart", "@net\\lo"}, "only devices of the form"},
      {{"restart", "@NET\\"}, "not a valid interface name"},
      {{"restart", "@NET\\."}, "not a valid interface name"},
      {{"restart", "@NET\\.."}, "not a valid interface name"},
      {{"restart", "@NET\\../lo"}, "not a valid interface name"},
      {{"restart", "@NET\\lo;id"}, "not a valid interface name"},
      {{"restart", "@NET\\$(id)"}, "not a valid interface name"},
      {{"restart", "@NET\\l o"}, "not a valid interface name"},
      {{"restart", "@NET\\lo\n"}, "not a valid interface name"},
      {{"restart", "@NET\\l*"}, "not a valid interface name"},
      {{"restart", "@NET\\abcdefghijklmnop"}, "longer than 15 characters"},
      {{"restart", "@NET\\ww-none.0:a_b"}, "no such interface: ww-none.0:a_b"},
  };
  for (const Case& c : cases) {
    Outcome o = Devcon(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 2) << shown << ": " << o.status;
    EXPECT_EQ(o.err.rfind("devcon: ", 0), 0u) << shown << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << shown << ": " << o.err;
    EXPECT_EQ(o.out, "") << shown;
  }
  // The first call of `ip` would create the log, so one check after the loop covers all the cases.
  EXPECT_FALSE(fs::exists(dir / "ip.log"));
}

// A veth pair in a network namespace of the test's own: nothing outside it is touched.
TEST_F(DevconToolTest, RestartsARealInterface) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  std::string ns = "ww-devcon-" + std::to_string(getpid());
  if (Run({"ip", "netns", "add", ns}).status != 0) GTEST_SKIP() << "no network namespaces here";
  // Declared only once the namespace exists, and run on every way out, including a failed ASSERT
  // below.
  struct Cleanup {
    DevconToolTest* t;
    std::string ns;
    ~Cleanup() { t->Run({"ip", "netns", "del", ns}); }
  } cleanup{this, ns};
  ASSERT_EQ(
      Run({"ip", "-n", ns, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}).status,
      0);
  // A veth end has a carrier only while both ends are up. Both are raised before the first count,
  // so that the restart has a carrier to lose.
  ASSERT_EQ(Run({"ip", "-n", ns, "link", "set", "veth1", "up"}).status, 0);
  ASSERT_EQ(Run({"ip", "-n", ns, "link", "set", "veth0", "up"}).status, 0);
  auto changes = [&] {
    return std::stoi(
        Run({"ip", "netns", "exec", ns, "cat", "/sys/class/net/veth0/carrier_changes"}).out);
  };
  int before = changes();

  Outcome o = Run({"ip", "netns", "exec", ns, "/bin/sh", (dir / "devcon.exe").string(), "restart",
                   "@NET\\veth0"});
  EXPECT_EQ(o.status, 0) << o.err;
  // Losing the carrier counts one change and regaining it another: from 2, the count must reach at
  // least 4.
  EXPECT_GE(changes(), before + 2);  // the carrier went away and came back
  Outcome link = Run({"ip", "-n", ns, "-o", "link", "show", "veth0"});
  EXPECT_NE(link.out.find(",UP"), std::string::npos) << link.out;

  // The new namespace holds no eth0, whatever the host has, so the tool must refuse.
  Outcome refused = Run({"ip", "netns", "exec", ns, "/bin/sh", (dir / "devcon.exe").string(),
                         "restart", "@NET\\eth0"});
  EXPECT_EQ(WEXITSTATUS(refused.status), 2) << refused.err;
}

}  // namespace
