#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "resources/Resources.h"
#include "runtime/CommandLine.h"
#include "support/Bytes.h"
#include "support/DiscoveryFixture.h"

namespace discovery_test {
namespace {

std::string ResourceBytes() {
  auto tool = FindResource("CUSTOM", "DEVCON.EXE");
  // The marker keeps a resource that was not found from passing as equal to an empty file.
  return tool ? std::string(tool->begin(), tool->end()) : "(missing)";
}

// The registry writes, tool writes and process starts of one run, in order.
class IconSuppressionTest : public DiscoveryTest {
 protected:
  std::vector<std::string> Effects() const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind("set ", 0) == 0 || e.rfind("write ", 0) == 0 || e.rfind("shell ", 0) == 0)
        out.push_back(e);
    return out;
  }
  std::string ToolWrite() const { return "write " + WindowsStyle(Tool().string()); }
  // The tool by its full path, in quotes, and its two arguments.
  std::string Restart(const std::string& pnp) const {
    return "shell \"" + WindowsStyle(Tool().string()) + "\" restart @" + pnp;
  }
};

TEST_F(IconSuppressionTest, AShownIconIsSwitchedOffAndItsDeviceRestarted) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  Table({Interface("Example NIC", IfTable::MIB_IF_OPER_STATUS_OPERATIONAL, 100000000)});
  EXPECT_EQ(Discover(), "Office LAN\n (100 Mbps)");

  auto value = Value(Connection("svc1"), "ShowIcon");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->first, Registry::REG_DWORD);
  EXPECT_EQ(value->second, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
  EXPECT_EQ(Effects(),
            (std::vector<std::string>{"set ShowIcon", ToolWrite(), Restart("NET\\svc1")}));
}

TEST_F(IconSuppressionTest, APresentToolIsLeftAloneAndTheRestartStillRuns) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  std::ofstream(Tool()) << "the tool already here";
  Discover();
  EXPECT_EQ(ReadAll(Tool()), "the tool already here");
  EXPECT_EQ(Effects(), (std::vector<std::string>{"set ShowIcon", Restart("NET\\svc1")}));
}

TEST_F(IconSuppressionTest, EveryAffectedConnectionRestartsOnceInRegistryOrder) {
  AddNetwork("1", "Alpha NIC", "Alpha LAN", 1);
  AddNetwork("2", "Beta NIC", "Beta LAN", 0);
  AddNetwork("3", "Gamma NIC", "Gamma LAN", 7);
  Discover();
  EXPECT_EQ(Effects(), (std::vector<std::string>{"set ShowIcon", ToolWrite(), Restart("NET\\svc1"),
                                                 "set ShowIcon", Restart("NET\\svc3")}));
  EXPECT_EQ(ShowIcon("svc1"), 0u);
  EXPECT_EQ(ShowIcon("svc3"), 0u);

  Discover();  // the next start finds every icon off already
  EXPECT_EQ(Effects(), std::vector<std::string>{});
}

// ShowIcon is a 16-bit value: a stored value that does not fit is read as 0.
TEST_F(IconSuppressionTest, OnlyANonZeroSixteenBitShowIconIsSuppressed) {
  // The stored 32 bits are read as a signed number that must lie from -32768 to 32767. 0xFFFFFFFF
  // is -1 and counts as on; 0x8000 is 32768 and 0xFFFF7FFF is -32769, each one step outside, so
  // both read as 0.
  struct Case {
    std::optional<uint32_t> stored;
    bool suppressed;
  } cases[] = {{std::nullopt, false}, {0, false},      {1, true},        {0x7FFF, true},
               {0xFFFFFFFFu, true},   {0x8000, false}, {0x10000, false}, {0xFFFF7FFFu, false}};
  for (const Case& c : cases) {
    // Both removals undo the round before: a tool left behind would make the file check pass or
    // fail wrongly, and AddNetwork without a value would leave the old ShowIcon standing. In the
    // first round there is nothing to remove, which does no harm.
    fs::remove(Tool());
    store->RegDeleteKeyA(Registry::HKEY_LOCAL_MACHINE, Connection("svc1").c_str());
    AddNetwork("1", "Example NIC", "Office LAN", c.stored);
    Discover();
    std::string shown = c.stored ? std::to_string(*c.stored) : "missing";
    EXPECT_EQ(Count("set "), c.suppressed ? 1 : 0) << shown;
    EXPECT_EQ(Count("shell "), c.suppressed ? 1 : 0) << shown;
    EXPECT_EQ(fs::exists(Tool()), c.suppressed) << shown;
    // A value that is not suppressed must keep its stored number, even where discovery read it as
    // 0.
    EXPECT_EQ(ShowIcon("svc1"), c.suppressed ? std::optional<uint32_t>(0) : c.stored) << shown;
  }
}

// The instance ID is one argument of the tool that nothing else reads: it arrives whole, what a
// command processor would act on included, or, when the tool would refuse it, is not given.
TEST_F(IconSuppressionTest, TheInstanceReachesTheToolWholeOrNotAtAll) {
  struct Case {
    std::string pnp;
    bool started;
  } cases[] = {
      {"PCI\\VEN_8086&DEV_100E\\3&267A616A&0&18", true},
      {"PCI\\%COMSPEC%", true},
      {"PCI\\A^&B|C<D>E", true},
      {"ROOT\\NET\\0000", true},
      {std::string(199, 'x'), true},
      {"NET\\x\" & calc \"", false},
      {"NET\\x\"", false},
      {"NET\\two words", false},
      {"NET\\a,b", false},
      {"NET\\tab\there", false},
      {"NET\\", false},
      {"\\NET\\x", false},
      {"NET\\\\x", false},
      {"NET\\caf\xC3\xA9", false},
      {std::string(200, 'x'), false},
  };
  for (const Case& c : cases) {
    fs::remove(Tool());
    store->RegDeleteKeyA(Registry::HKEY_LOCAL_MACHINE, Connection("svc1").c_str());
    AddCard("1", "svc1", "Example NIC");
    AddConnection("svc1", "Office LAN", c.pnp, 1);
    os.shells.clear();
    Discover();
    EXPECT_EQ(ShowIcon("svc1"), 0u) << c.pnp;
    EXPECT_EQ(ReadAll(Tool()), ResourceBytes()) << c.pnp;
    if (!c.started) {
      EXPECT_EQ(os.shells, std::vector<std::string>{}) << c.pnp;
      continue;
    }
    ASSERT_EQ(os.shells.size(), 1u) << c.pnp;
    EXPECT_EQ(SplitCommandLine(os.shells[0]),
              (std::vector<std::string>{WindowsStyle(Tool().string()), "restart", "@" + c.pnp}))
        << os.shells[0];
  }
}

TEST_F(IconSuppressionTest, TheToolPathCollapsesDoubledBackslashes) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  struct Case {
    std::optional<std::string> windir;
    const char* path;
  } cases[] = {
      {"C:\\WINDOWS", "C:\\WINDOWS\\system32\\devcon.exe"},
      {"C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\devcon.exe"},
      {"C:\\WINDOWS\\\\", "C:\\WINDOWS\\\\system32\\devcon.exe"},
      {"\\\\server\\share", "\\server\\share\\system32\\devcon.exe"},
      {std::nullopt, "\\system32\\devcon.exe"},
  };
  // The path is windir followed by "\system32\devcon.exe", with each pair of backslashes made one
  // in a single pass. Windir ending in one backslash gives a pair and so one; ending in two gives
  // three in a row, of which two remain. The pair that begins "\\server" shrinks as well.
  for (const Case& c : cases) {
    if (c.windir)
      os.env["windir"] = *c.windir;
    else
      os.env.erase("windir");
    // Discover() does not empty this list, and the check below expects exactly one lookup per run.
    os.attrPaths.clear();
    // The round before switched the icon off, and without this the run would start nothing.
    SetDword(Connection("svc1"), "ShowIcon", 1);
    Discover();
    EXPECT_EQ(os.attrPaths, std::vector<std::string>{c.path}) << c.windir.value_or("(unset)");
    // Writing the tool fails there, and the restart runs all the same.
    EXPECT_EQ(Count("shell "), 1) << c.windir.value_or("(unset)");
  }
}

TEST_F(IconSuppressionTest, AWindirEndingInABackslashWritesTheToolInItsSystemDirectory) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  // Joining gives a doubled backslash before system32; once collapsed, the path names the same
  // file as Tool().
  os.env["windir"] = WindowsStyle(dir.string()) + "\\";
  Discover();
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
}

// A program path with a quote cannot be put on a command line: nothing starts.
TEST_F(IconSuppressionTest, AToolPathWithAQuoteStartsNothing) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  os.env["windir"] = "C:\\WIN\"DOWS";
  Discover();
  EXPECT_EQ(ShowIcon("svc1"), 0u);
  EXPECT_EQ(os.shells, std::vector<std::string>{});
}

// The program's own services: a real process start of the tool, which a recording one stands for
// where the case says so. The test process takes in every process that discovery starts,
// however detached, so that it can count them.
class RealServicesTest : public DiscoveryTest {
 protected:
  void SetUp() override {
    DiscoveryTest::SetUp();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno);
    setenv("windir", WindowsStyle(dir.string()).c_str(), 1);
    AddNetwork("1", "Example NIC", "Office LAN", 1);
    Table({Interface("Example NIC", IfTable::MIB_IF_OPER_STATUS_OPERATIONAL, 0)});
  }
  void TearDown() override {
    StartedProcesses();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    unsetenv("windir");
    DiscoveryTest::TearDown();
  }
  void DiscoverWithRealServices() {
    LinuxOsServices real;
    modEnum withRealServices(store, real, nullptr);
    CIpHelper IpHelper([this](uint8_t* p, uint32_t* s, int32_t o) { return table(p, s, o); },
                       [](const std::string&, const std::string&) {});
    withRealServices.EnumNetworkConnections(IpHelper, lblType);
  }
  // A tool in the tool's place that logs its arguments, each followed by "|".
  void RecordingTool() {
    std::ofstream(Tool()) << "#!/bin/sh\nprintf '%s|' \"$@\" >> " << (dir / "log.tmp") << "\nmv "
                          << (dir / "log.tmp") << " " << (dir / "log") << "\n";
    fs::permissions(Tool(), fs::perms::owner_all);
  }
  std::string Log() {
    for (int i = 0; i < 1000 && !fs::exists(dir / "log"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string log = ReadAll(dir / "log");
    fs::remove(dir / "log");
    return log;
  }
  // How many processes were started since the last count: those that ended, reaped here, and
  // those still running after a second.
  int StartedProcesses() {
    int started = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);;) {
      pid_t pid = waitpid(-1, nullptr, WNOHANG);
      if (pid > 0) ++started;
      if (pid < 0) return started;  // no child left
      if (pid == 0 && std::chrono::steady_clock::now() > until) return started + 1;
      if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Every value below HKEY_LOCAL_MACHINE as "path: name=type:data", and every key without
  // values or subkeys as "path", in enumeration order.
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    Dump(Registry::HKEY_LOCAL_MACHINE, "", out);
    return out;
  }
  void Dump(int32_t key, const std::string& path, std::vector<std::string>& out) {
    size_t before = out.size();
    for (uint32_t i = 0;; ++i) {
      char name[256];
      uint8_t data[256];
      uint32_t length = sizeof name, size = sizeof data, type = 0;
      if (store->SqliteRegistry::RegEnumValueA(key, i, name, &length, nullptr, &type, data,
                                               &size) != 0)
        break;
      out.push_back(path + ": " + std::string(name, length) + "=" + std::to_string(type) + ":" +
                    std::string(reinterpret_cast<char*>(data), size));
    }
    for (uint32_t i = 0;; ++i) {
      char name[256];
      uint32_t length = sizeof name;
      if (store->SqliteRegistry::RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr,
                                               nullptr) != 0)
        break;
      int32_t child = 0;
      std::string childName(name, length);
      if (store->SqliteRegistry::RegOpenKeyExA(key, childName.c_str(), 0, Registry::KEY_READ,
                                               &child) != 0)
        continue;
      Dump(child, path.empty() ? childName : path + "\\" + childName, out);
      store->SqliteRegistry::RegCloseKey(child);
    }
    if (out.size() == before && !path.empty()) out.push_back(path);
  }
};

TEST_F(RealServicesTest, TheToolGetsTheInstanceWholeAsItsSecondArgument) {
  RecordingTool();
  for (std::string pnp : {"NET\\svc1", "PCI\\%COMSPEC%", "PCI\\A^&B|C;$(touch${IFS}x)`id`'>y"}) {
    SetString(Connection("svc1"), "PnpInstanceID", pnp);
    SetDword(Connection("svc1"), "ShowIcon", 1);
    DiscoverWithRealServices();
    EXPECT_EQ(Log(), "restart|@" + pnp + "|");
    EXPECT_EQ(StartedProcesses(), 1) << pnp;
  }
}

// The tool that discovery writes is the one that starts (and refuses a device that is not there):
// discovery does all the rest, and leaves no key open.
TEST_F(RealServicesTest, AMissingToolIsWrittenAndStartedAndTheRestIsDone) {
  DiscoverWithRealServices();
  EXPECT_EQ(lblType.caption, "Office LAN");
  EXPECT_EQ(store->OpenHandles(), std::set<int32_t>{});
  EXPECT_EQ(StartedProcesses(), 1);
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
  EXPECT_TRUE((fs::status(Tool()).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(Stored(), (std::vector<std::string>{
                          kCards + "\\1: ServiceName=1:" + Bytes("svc1", 5),
                          kCards + "\\1: Description=1:" + Bytes("Example NIC", 12),
                          Connection("svc1") + ": Name=1:" + Bytes("Office LAN", 11),
                          Connection("svc1") + ": PnpInstanceID=1:" + Bytes("NET\\svc1", 9),
                          Connection("svc1") + ": ShowIcon=4:" + Bytes("\0\0\0\0", 4),
                      }))
      << "ShowIcon switched off, nothing else written";
}

}  // namespace
}  // namespace discovery_test
