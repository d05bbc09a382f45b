/*
 * Gives LinkTable socket factories that fail and paths that may not exist, then reads it through
 * CIpHelper to check what a caller gets without netlink. While /proc/net/dev is readable, the rows
 * carry exactly its names and the helper's second callback, counted in boxes, stays silent. With
 * neither source, GetIfTable returns 50 and the helper yields an empty collection after one
 * callback. The same table must then recover once its sockets work.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/socket.h>

#include <fstream>
#include <set>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkTable.h"

namespace {

std::set<std::string> ProcNetDevNames() {
  std::set<std::string> names;
  std::ifstream in("/proc/net/dev");
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) {
    // The first two lines are column headings. A line such as "    lo: 1111 1" is cut at the colon
    // to "    lo", and dropping the leading blanks leaves "lo".
    if (i < 2) continue;
    std::string name = line.substr(0, line.find(':'));
    names.insert(name.substr(name.find_first_not_of(' ')));
  }
  return names;
}

int Refuse(int, int, int) {
  errno = EPROTONOSUPPORT;
  return -1;
}

// A kernel socket, but not a netlink one: binding it as netlink fails.
int WrongKind(int, int, int) {
  return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

TEST(LinkTableFallback, KernelThatRefusesNetlinkGivesTheTableFromProcNetDev) {
  struct Case {
    const char* what;
    SocketFactory socket;
    std::string sysClassNet;
  } cases[] = {
      {"socket refused", Refuse, "/sys/class/net"},
      {"socket of the wrong kind", WrongKind, "/sys/class/net"},
      {"no sysfs either", Refuse, "/nonexistent/sys/class/net"},
  };
  for (const Case& c : cases) {
    LinkTableSources sources;
    sources.socket = c.socket;
    sources.sysfs.sysClassNet = c.sysClassNet;
    LinkTable table(sources);
    int boxes = 0;
    CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                     [&](const std::string&, const std::string&) { ++boxes; });
    auto col = helper.Interfaces();
    EXPECT_EQ(boxes, 0) << c.what;
    std::set<std::string> names;
    for (const auto& r : *col) {
      names.insert(r->InterfaceName());
      EXPECT_EQ(r->InterfaceIndex(),
                static_cast<int32_t>(if_nametoindex(r->InterfaceName().c_str())))
          << c.what << ": " << r->InterfaceName();
      // These values are expected only where the case leaves sysfs in place; names and indexes
      // must be right in every case.
      if (r->InterfaceName() == "lo" && c.sysClassNet == "/sys/class/net") {
        EXPECT_EQ(r->InterfaceType(), 24) << c.what;
        EXPECT_EQ(r->OperationalStatus(), 5) << c.what;
        EXPECT_EQ(r->AdminStatus(), 1) << c.what;
        EXPECT_EQ(r->MaximumTransmissionUnit(), 65536) << c.what;
      }
    }
    EXPECT_EQ(names, ProcNetDevNames()) << c.what;
  }
}

TEST(LinkTableFallback, NothingReadableIsNotSupportedUntilNetlinkWorksAgain) {
  bool refuse = true;
  LinkTableSources sources;
  // Captures refuse by reference, so clearing the flag later changes what the existing table gets
  // from its next socket call, without building a new table.
  sources.socket = [&](int domain, int type, int protocol) {
    return refuse ? Refuse(domain, type, protocol) : KernelSocket(domain, type, protocol);
  };
  sources.procNetDev = "/nonexistent/proc/net/dev";
  LinkTable table(sources);
  uint32_t size = 0;
  EXPECT_EQ(table.GetIfTable(nullptr, &size, 0), 50u);
  std::vector<uint8_t> buffer(4096);
  size = 4096;
  // A buffer with room gets the same 50 as the size query, so the failure does not depend on which
  // call comes first.
  EXPECT_EQ(table.GetIfTable(buffer.data(), &size, 0), 50u);

  int boxes = 0;
  CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                   [&](const std::string&, const std::string&) { ++boxes; });
  EXPECT_EQ(helper.Interfaces()->Count(), 0);
  EXPECT_EQ(boxes, 1);

  refuse = false;
  EXPECT_EQ(helper.Interfaces()->Count(), static_cast<int32_t>(ProcNetDevNames().size()));
  EXPECT_EQ(boxes, 1);
}

}  // namespace
