#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "discovery/DiscoveryFixture.h"
#include "resources/Resources.h"

namespace discovery_test {
namespace {

std::string ResourceBytes() {
  auto tool = FindResource("CUSTOM", "DEVCON.EXE");
  return tool ? std::string(tool->begin(), tool->end()) : "(missing)";
}

std::string Restart(const std::string& comspec, const std::string& pnp) {
  return comspec + " /C devcon restart \"@" + pnp + "\"";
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
            (std::vector<std::string>{"set ShowIcon", ToolWrite(),
                                      "shell " + Restart(os.env["COMSPEC"], "NET\\svc1")}));
}

TEST_F(IconSuppressionTest, APresentToolIsLeftAloneAndTheRestartStillRuns) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  std::ofstream(Tool()) << "the tool already here";
  Discover();
  EXPECT_EQ(ReadAll(Tool()), "the tool already here");
  EXPECT_EQ(Effects(), (std::vector<std::string>{
                           "set ShowIcon", "shell " + Restart(os.env["COMSPEC"], "NET\\svc1")}));
}

TEST_F(IconSuppressionTest, EveryAffectedConnectionRestartsOnceInRegistryOrder) {
  AddNetwork("1", "Alpha NIC", "Alpha LAN", 1);
  AddNetwork("2", "Beta NIC", "Beta LAN", 0);
  AddNetwork("3", "Gamma NIC", "Gamma LAN", 7);
  Discover();
  std::string comspec = os.env["COMSPEC"];
  EXPECT_EQ(Effects(), (std::vector<std::string>{
                           "set ShowIcon", ToolWrite(), "shell " + Restart(comspec, "NET\\svc1"),
                           "set ShowIcon", "shell " + Restart(comspec, "NET\\svc3")}));
  EXPECT_EQ(ShowIcon("svc1"), 0u);
  EXPECT_EQ(ShowIcon("svc3"), 0u);

  Discover();  // the next start finds every icon off already
  EXPECT_EQ(Effects(), std::vector<std::string>{});
}

// ShowIcon is a 16-bit value: a stored value that does not fit is read as 0.
TEST_F(IconSuppressionTest, OnlyANonZeroSixteenBitShowIconIsSuppressed) {
  struct Case {
    std::optional<uint32_t> stored;
    bool suppressed;
  } cases[] = {{std::nullopt, false}, {0, false},      {1, true},        {0x7FFF, true},
               {0xFFFFFFFFu, true},   {0x8000, false}, {0x10000, false}, {0xFFFF7FFFu, false}};
  for (const Case& c : cases) {
    fs::remove(Tool());
    store->RegDeleteKeyA(Registry::HKEY_LOCAL_MACHINE, Connection("svc1").c_str());
    AddNetwork("1", "Example NIC", "Office LAN", c.stored);
    Discover();
    std::string shown = c.stored ? std::to_string(*c.stored) : "missing";
    EXPECT_EQ(Count("set "), c.suppressed ? 1 : 0) << shown;
    EXPECT_EQ(Count("shell "), c.suppressed ? 1 : 0) << shown;
    EXPECT_EQ(fs::exists(Tool()), c.suppressed) << shown;
    EXPECT_EQ(ShowIcon("svc1"), c.suppressed ? std::optional<uint32_t>(0) : c.stored) << shown;
  }
}

TEST_F(IconSuppressionTest, AQuotedInstanceIsSwitchedOffButNotRestarted) {
  AddCard("1", "svc1", "Example NIC");
  AddConnection("svc1", "Office LAN", "NET\\x\" & calc \"", 1);
  Discover();
  EXPECT_EQ(Effects(), (std::vector<std::string>{"set ShowIcon", ToolWrite()}));
  EXPECT_EQ(ShowIcon("svc1"), 0u);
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
  for (const Case& c : cases) {
    if (c.windir)
      os.env["windir"] = *c.windir;
    else
      os.env.erase("windir");
    os.attrPaths.clear();
    SetDword(Connection("svc1"), "ShowIcon", 1);
    Discover();
    EXPECT_EQ(os.attrPaths, std::vector<std::string>{c.path}) << c.windir.value_or("(unset)");
    // Writing the tool fails there, and the restart runs all the same.
    EXPECT_EQ(Count("shell "), 1) << c.windir.value_or("(unset)");
  }
}

TEST_F(IconSuppressionTest, AWindirEndingInABackslashWritesTheToolInItsSystemDirectory) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  os.env["windir"] = WindowsStyle(dir.string()) + "\\";
  Discover();
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
}

TEST_F(IconSuppressionTest, WithoutComspecTheCommandHasNoProgram) {
  AddNetwork("1", "Example NIC", "Office LAN", 1);
  os.env.erase("COMSPEC");
  Discover();
  EXPECT_EQ(os.shells, std::vector<std::string>{Restart("", "NET\\svc1")});
}

// The program's own services: a real process start through a recording command processor.
class RealServicesTest : public DiscoveryTest {
 protected:
  void SetUp() override {
    DiscoveryTest::SetUp();
    std::ofstream(dir / "cmd") << "#!/bin/sh\nprintf '%s|' \"$@\" >> " << (dir / "log.tmp")
                               << "\nmv " << (dir / "log.tmp") << " " << (dir / "log") << "\n";
    fs::permissions(dir / "cmd", fs::perms::owner_all);
    setenv("windir", WindowsStyle(dir.string()).c_str(), 1);
    AddNetwork("1", "Example NIC", "Office LAN", 1);
    Table({Interface("Example NIC", IfTable::MIB_IF_OPER_STATUS_OPERATIONAL, 0)});
  }
  void TearDown() override {
    unsetenv("windir");
    unsetenv("COMSPEC");
    DiscoveryTest::TearDown();
  }
  void DiscoverWithRealServices() {
    LinuxOsServices real;
    modEnum withRealServices(store, real, nullptr);
    CIpHelper IpHelper([this](uint8_t* p, uint32_t* s, int32_t o) { return table(p, s, o); },
                       [](const std::string&, const std::string&) {});
    withRealServices.EnumNetworkConnections(IpHelper, lblType);
  }
  std::string Log() {
    for (int i = 0; i < 1000 && !fs::exists(dir / "log"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadAll(dir / "log");
  }
};

TEST_F(RealServicesTest, TheRestartReachesTheCommandProcessorAsSeparateArguments) {
  setenv("COMSPEC", WindowsStyle((dir / "cmd").string()).c_str(), 1);
  DiscoverWithRealServices();
  EXPECT_EQ(Log(), "/C|devcon|restart|@NET\\svc1|");
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
  EXPECT_TRUE((fs::status(Tool()).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(ShowIcon("svc1"), 0u);
}

TEST_F(RealServicesTest, WithoutComspecNothingStartsAndNothingFails) {
  unsetenv("COMSPEC");
  EXPECT_NO_THROW(DiscoverWithRealServices());
  EXPECT_EQ(lblType.caption, "Office LAN");
  EXPECT_EQ(ShowIcon("svc1"), 0u);
  EXPECT_EQ(ReadAll(Tool()), ResourceBytes());
  EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

}  // namespace
}  // namespace discovery_test
