#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkTable.h"
#include "support/OleDate.h"
#include "support/PrivateNetns.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

double BootAsOleDate() {
  using namespace std::chrono;
  return NowAsOleDate() -
         duration<double>(steady_clock::now().time_since_epoch()).count() * kSecond;
}

std::string Sysfs(const std::string& name, const char* attribute) {
  std::ifstream in("/sys/class/net/" + name + "/" + attribute);
  std::string value;
  std::getline(in, value);
  return value;
}

// The sysfs form of an address (aa:bb:...) in the table's form (AA-BB-...).
std::string TableAddress(std::string text) {
  for (char& c : text) c = c == ':' ? '-' : static_cast<char>(toupper(c));
  return text;
}

// These tests check what rtnetlink gives, so their reads wait for it, however loaded the
// machine: the deadline's own tests are elsewhere.
LinkTableSources Patient(LinkTableSources sources = {}) {
  sources.readDeadline = std::chrono::minutes(1);
  return sources;
}

// A LinkTable of this namespace read through CIpHelper, its rows by name.
struct Reader {
  LinkTable table{Patient()};
  int boxes = 0;
  CIpHelper helper{[this](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                   [this](const std::string&, const std::string&) { ++boxes; }};

  std::map<std::string, std::shared_ptr<CInterface>> Read() {
    std::map<std::string, std::shared_ptr<CInterface>> rows;
    int32_t lastIndex = 0;
    for (const auto& r : *helper.Interfaces()) {
      EXPECT_GT(r->InterfaceIndex(), lastIndex) << "index order at " << r->InterfaceName();
      lastIndex = r->InterfaceIndex();
      rows[r->InterfaceName()] = r;
    }
    EXPECT_EQ(boxes, 0);
    return rows;
  }

  // The kernel settles a link's carrier a moment after the change that causes it, so a state
  // that follows from another link's change is read again until it shows, for a few seconds.
  std::map<std::string, std::shared_ptr<CInterface>> ReadUntilStatus(const std::string& name,
                                                                     int32_t status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto rows = Read();
    while (rows.count(name) && rows[name]->OperationalStatus() != status &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      rows = Read();
    }
    return rows;
  }
};

std::vector<std::string> Names(const std::map<std::string, std::shared_ptr<CInterface>>& rows) {
  std::vector<std::string> names;
  for (const auto& [name, r] : rows) names.push_back(name);
  return names;
}

using Names_ = std::vector<std::string>;

TEST(LinkTableInNamespace, AddedRenamedChangedAndRemovedLinksShowOnTheNextRead) {
  InPrivateNetns([] {
    Reader reader;
    auto rows = reader.Read();
    ASSERT_EQ(Names(rows), Names_{"lo"});
    EXPECT_EQ(rows["lo"]->AdminStatus(), 2);
    EXPECT_EQ(rows["lo"]->OperationalStatus(), 2);
    EXPECT_NEAR(rows["lo"]->LastChange(), BootAsOleDate(), 2 * kSecond)
        << "links there at the first read have been in their state since before it";

    ASSERT_EQ(Ip("link add wwa type veth peer name wwb"), 0);
    rows = reader.Read();
    ASSERT_EQ(Names(rows), (Names_{"lo", "wwa", "wwb"}));
    for (const char* name : {"wwa", "wwb"}) {
      const auto& r = rows[name];
      EXPECT_EQ(std::to_string(r->InterfaceIndex()), Sysfs(name, "ifindex")) << name;
      EXPECT_EQ(r->InterfaceType(), 6) << name;
      EXPECT_EQ(r->MaximumTransmissionUnit(), 1500) << name;
      EXPECT_EQ(r->AdapterAddress(), TableAddress(Sysfs(name, "address"))) << name;
      EXPECT_EQ(r->AdminStatus(), 2) << name;
      EXPECT_EQ(r->OperationalStatus(), 2) << name;
      EXPECT_EQ(r->Speed(), 0) << name << " is down";
      EXPECT_EQ(r->InterfaceDescription(), name);
      EXPECT_NEAR(r->LastChange(), NowAsOleDate(), 5 * kSecond) << name << " appeared just now";
    }
    int32_t wwbIndex = rows["wwb"]->InterfaceIndex();

    ASSERT_EQ(Ip("link set wwb name wwc"), 0);
    rows = reader.Read();
    ASSERT_EQ(Names(rows), (Names_{"lo", "wwa", "wwc"}));
    EXPECT_EQ(rows["wwc"]->InterfaceIndex(), wwbIndex);

    double downSince = rows["wwa"]->LastChange();
    ASSERT_EQ(Ip("link set wwa mtu 9000 up"), 0);
    ASSERT_EQ(Ip("link set wwc up"), 0);
    ASSERT_EQ(Ip("link set lo up"), 0);
    rows = reader.ReadUntilStatus("wwa", 5);
    EXPECT_EQ(rows["wwa"]->MaximumTransmissionUnit(), 9000);
    EXPECT_EQ(rows["wwa"]->AdminStatus(), 1);
    EXPECT_EQ(rows["wwa"]->OperationalStatus(), 5);
    EXPECT_GE(rows["wwa"]->LastChange(), downSince);
    // veth says 10000 Mbit/s: more than the table's 32 bits hold, so their largest value.
    EXPECT_EQ(static_cast<uint32_t>(rows["wwa"]->Speed()), UINT32_MAX);
    EXPECT_EQ(rows["lo"]->AdminStatus(), 1);
    EXPECT_EQ(rows["lo"]->OperationalStatus(), 5) << "loopback is up and running";

    ASSERT_EQ(Ip("link set wwc down"), 0);
    rows = reader.ReadUntilStatus("wwa", 2);
    EXPECT_EQ(rows["wwa"]->OperationalStatus(), 2) << "its peer went down";

    ASSERT_EQ(Ip("link del wwa"), 0);
    rows = reader.Read();
    EXPECT_EQ(Names(rows), Names_{"lo"});
  });
}

TEST(LinkTableInNamespace, FillCallGetsTheSnapshotOfTheSizeCall) {
  InPrivateNetns([] {
    Reader reader;
    ASSERT_EQ(Ip("link add wwa type veth peer name wwb"), 0);
    uint32_t size = 0;
    ASSERT_EQ(reader.table.GetIfTable(nullptr, &size, 0), 122u);
    ASSERT_EQ(size, 4u + 3 * 860u);
    ASSERT_EQ(Ip("link del wwa"), 0);
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(reader.table.GetIfTable(buffer.data(), &size, 0), 0u)
        << "links that vanished between the two calls cannot fail the read";
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(Names(reader.Read()), Names_{"lo"});
  });
}

TEST(LinkTableInNamespace, LinksThatVanishOrAppearMidReadLeaveTheRowsWhole) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link add wwa type veth peer name wwb"), 0);
    ASSERT_EQ(Ip("link add wwc type veth peer name wwd"), 0);
    ASSERT_EQ(Ip("link set wwc mtu 1400"), 0);
    std::function<void()> midRead;
    LinkTableSources sources;
    sources.betweenDumps = [&] {
      if (midRead) std::exchange(midRead, nullptr)();
    };
    LinkTable table(Patient(sources));
    CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                     [](const std::string&, const std::string&) {});
    auto check = [&](const Names_& expected, const char* when) {
      auto col = helper.Interfaces();
      Names_ names;
      for (const auto& r : *col) {
        names.push_back(r->InterfaceName());
        EXPECT_EQ(std::to_string(r->InterfaceIndex()), Sysfs(r->InterfaceName(), "ifindex"))
            << when << ": " << r->InterfaceName();
        EXPECT_EQ(r->MaximumTransmissionUnit(), r->InterfaceName() == "wwc"  ? 1400
                                                : r->InterfaceName() == "lo" ? 65536
                                                                             : 1500)
            << when << ": " << r->InterfaceName();
      }
      std::sort(names.begin(), names.end());  // veth registers the peer first
      EXPECT_EQ(names, expected) << when;
    };
    check({"lo", "wwa", "wwb", "wwc", "wwd"}, "before");
    // Reads ask the reader only once links were announced: a queue length is announced too.
    ASSERT_EQ(Ip("link set wwd txqueuelen 999"), 0);
    midRead = [] { ASSERT_EQ(Ip("link del wwa"), 0); };
    check({"lo", "wwc", "wwd"}, "vanished mid-read");
    check({"lo", "wwc", "wwd"}, "the read after");
    // Their announcement arrives with the counters, so the same read takes them in.
    ASSERT_EQ(Ip("link set wwd txqueuelen 998"), 0);
    midRead = [] { ASSERT_EQ(Ip("link add wwe type veth peer name wwf"), 0); };
    check({"lo", "wwc", "wwd", "wwe", "wwf"}, "appeared mid-read");
    check({"lo", "wwc", "wwd", "wwe", "wwf"}, "the read after");
  });
}

// Seventy long alternative names make a link's message larger than the compact receive buffer:
// the table is still read over netlink (there is no /proc/net/dev to fall back on), announced
// changes of that link included.
TEST(LinkTableInNamespace, LinksWithLongMessagesAreReadInFull) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link add wwa type veth peer name wwb"), 0);
    LinkTableSources sources;
    sources.procNetDev = "/nonexistent/proc/net/dev";
    LinkTable table(Patient(sources));
    int boxes = 0;
    CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                     [&](const std::string&, const std::string&) { ++boxes; });
    auto names = [&] {
      Names_ out;
      for (const auto& r : *helper.Interfaces()) out.push_back(r->InterfaceName());
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(names(), (Names_{"lo", "wwa", "wwb"}));
    for (int i = 0; i < 70; ++i) {
      const std::string name = "ww" + std::to_string(i) + std::string(120, 'x');
      ASSERT_EQ(Ip("link property add dev wwa altname " + name), 0) << i;
    }
    EXPECT_EQ(names(), (Names_{"lo", "wwa", "wwb"})) << "after the announcements";
    ASSERT_EQ(Ip("link set wwa name wwc"), 0);
    EXPECT_EQ(names(), (Names_{"lo", "wwb", "wwc"})) << "renamed";
    EXPECT_EQ(names(), (Names_{"lo", "wwb", "wwc"})) << "renamed, again";
    EXPECT_EQ(boxes, 0);
  });
}

// Ten UDP datagrams of 1000 bytes to `address`.
void SendTo(const char* address) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  inet_pton(AF_INET, address, &to.sin_addr);
  std::vector<char> payload(1000, 'x');
  for (int i = 0; i < 10; ++i)
    sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(s);
}

TEST(LinkTableInNamespace, CountersFollowTraffic) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link add wwa type veth peer name wwb"), 0);
    ASSERT_EQ(Ip("link set wwa up"), 0);
    ASSERT_EQ(Ip("link set wwb up"), 0);
    Reader reader;
    auto before = reader.Read();
    // Router solicitations and the like may add a little; a ping of a known size adds more.
    ASSERT_EQ(Ip("addr add 10.77.0.1/24 dev wwa"), 0);
    ASSERT_EQ(Ip("neigh add 10.77.0.2 lladdr 02:00:00:00:00:02 dev wwa"), 0);
    SendTo("10.77.0.2");
    auto after = reader.Read();
    EXPECT_GE(after["wwa"]->OctetsSent() - before["wwa"]->OctetsSent(), 10 * 1000);
    EXPECT_GE(after["wwb"]->OctetsReceived() - before["wwb"]->OctetsReceived(), 10 * 1000);
    EXPECT_GE(after["wwa"]->UnicastPacketsSent() - before["wwa"]->UnicastPacketsSent(), 10);
  });
}

}  // namespace

namespace {

// Datagrams of 65000 bytes over loopback until `bytes` were sent, each received before the next.
bool SendOverLoopback(uint64_t bytes) {
  int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = receiver >= 0 && sender >= 0 &&
            bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  std::vector<char> datagram(65000, 'w');
  for (uint64_t sent = 0; ok && sent < bytes; sent += datagram.size())
    ok = sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                sizeof address) == static_cast<ssize_t>(datagram.size()) &&
         recv(receiver, datagram.data(), datagram.size(), 0) ==
             static_cast<ssize_t>(datagram.size());
  close(receiver);
  close(sender);
  return ok;
}

// lo's byte counters in /proc/net/dev, whole.
std::pair<uint64_t, uint64_t> LoopbackInProcNetDev() {
  std::ifstream in("/proc/net/dev");
  for (std::string line; std::getline(in, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos ||
        line.substr(0, colon).find_first_not_of(' ') != line.substr(0, colon).rfind("lo"))
      continue;
    std::istringstream fields(line.substr(colon + 1));
    uint64_t v[9];
    for (uint64_t& x : v) fields >> x;
    return {v[0], v[8]};
  }
  return {0, 0};
}

// Gigabytes over loopback, in a namespace where nothing else passes: the counters read gives
// lo's counters whole, as the kernel's /proc/net/dev gives them, past 2^32, from rtnetlink and
// from the file alike.
TEST(LinkTableInNamespace, CountersReadOfGigabytesOverLoopbackAreTheKernels) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    LinkTable table(Patient());
    IfCounterTable counters;
    ASSERT_EQ(table.ReadCounters(counters), 0u);
    struct Step {
      uint64_t gigabytes;
      const char* change;  // of the link, announced, so that the reader reads it
      LinkTable::Source source;
    } steps[] = {{3, nullptr, LinkTable::Source::ProcNetDev},
                 {3, "link set lo mtu 65000", LinkTable::Source::Reader}};
    uint64_t gigabytes = 0;
    for (const Step& step : steps) {
      gigabytes += step.gigabytes;
      ASSERT_TRUE(SendOverLoopback(step.gigabytes << 30));
      if (step.change) {
        ASSERT_EQ(Ip(step.change), 0);
      }
      ASSERT_EQ(table.ReadCounters(counters), 0u);
      EXPECT_EQ(static_cast<int>(table.LastSource()), static_cast<int>(step.source));
      ASSERT_EQ(counters.rows.size(), 1u);
      const auto [in, out] = LoopbackInProcNetDev();
      EXPECT_GT(in, gigabytes << 30);
      EXPECT_EQ(counters.rows[0].inOctets, in);
      EXPECT_EQ(counters.rows[0].outOctets, out);
    }
  });
}

// Veth pairs wwp<from>a/b up to wwp<to - 1>a/b.
void AddPairs(int from, int to) {
  for (int i = from; i < to; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(Ip("link add wwp" + n + "a type veth peer name wwp" + n + "b"), 0) << n;
  }
}

// While no link is announced, a read of a few dozen links takes its counters from
// /proc/net/dev, several pages of it; beyond 64 links from the reader's dump, which costs the
// kernel less. Either way every link has its row.
TEST(LinkTableInNamespace, CountersComeFromTheFileForAFewDozenLinksAndFromTheDumpBeyond) {
  InPrivateNetns([] {
    struct Case {
      int pairs;
      LinkTable::Source steady;
    } cases[] = {{20, LinkTable::Source::ProcNetDev}, {40, LinkTable::Source::Reader}};
    int made = 0;
    for (const Case& c : cases) {
      AddPairs(made, c.pairs);
      made = c.pairs;
      Reader reader;
      for (int read = 0; read < 3; ++read) {
        const auto rows = reader.Read();
        EXPECT_EQ(rows.size(), static_cast<size_t>(1 + 2 * c.pairs)) << c.pairs << " pairs";
        if (read == 0) continue;  // the first read is the reader's
        EXPECT_EQ(static_cast<int>(reader.table.LastSource()), static_cast<int>(c.steady))
            << c.pairs << " pairs, read " << read;
      }
    }
  });
}

// Among many links that are down, every row's octets are the kernel's as links go up, pass
// traffic and go down.
// IPv6 is off, so that nothing but the test's datagrams moves the counters between the read
// and the look at sysfs.
TEST(LinkTableInNamespace, AmongManyLinksDownEveryRowCountsAsTheKernelAsLinksGoUpAndDown) {
  InPrivateNetns([] {
    std::ofstream("/proc/sys/net/ipv6/conf/default/disable_ipv6") << "1";
    std::ofstream("/proc/sys/net/ipv6/conf/all/disable_ipv6") << "1";
    AddPairs(0, 40);
    Reader reader;
    auto expectKernelsOctets = [&](const char* step) {
      for (const auto& [name, row] : reader.Read()) {
        const auto kernels = [&](const char* counter) {
          return static_cast<uint32_t>(std::stoull(Sysfs(name, counter)));
        };
        EXPECT_EQ(static_cast<uint32_t>(row->OctetsSent()), kernels("statistics/tx_bytes"))
            << name << " " << step;
        EXPECT_EQ(static_cast<uint32_t>(row->OctetsReceived()), kernels("statistics/rx_bytes"))
            << name << " " << step;
      }
    };
    expectKernelsOctets("at first");
    ASSERT_EQ(Ip("link set wwp7a up"), 0);
    ASSERT_EQ(Ip("link set wwp7b up"), 0);
    ASSERT_EQ(Ip("addr add 10.78.0.1/24 dev wwp7a"), 0);
    ASSERT_EQ(Ip("neigh add 10.78.0.2 lladdr 02:00:00:00:00:02 dev wwp7a"), 0);
    expectKernelsOctets("up");
    for (const char* step : {"traffic", "more traffic"}) {
      SendTo("10.78.0.2");
      expectKernelsOctets(step);
    }
    SendTo("10.78.0.2");
    ASSERT_EQ(Ip("link set wwp7b down"), 0);  // the traffic before it is read after it
    SendTo("10.78.0.2");                      // dropped, the peer being down
    expectKernelsOctets("peer down");
    expectKernelsOctets("peer still down");
    ASSERT_EQ(Ip("link set wwp7b up"), 0);
    reader.ReadUntilStatus("wwp7a", 5);
    SendTo("10.78.0.2");
    expectKernelsOctets("peer up again");
  });
}

}  // namespace
