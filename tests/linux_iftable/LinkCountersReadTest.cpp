// The counters read of the Linux table: every link's 64-bit byte counters, its index, the
// identity of the link that holds the index, and its speed, as the tick takes them.
#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkTable.h"
#include "support/ScriptedKernel.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Datagrams = ScriptedKernel::Datagrams;

constexpr uint64_t k4G = 1ull << 32;

struct Row {
  uint32_t index;
  uint64_t in, out, speed;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{index " << r.index << " in " << r.in << " out " << r.out << " speed " << r.speed
            << "}";
}

// A table over a scripted kernel, or over a kernel that refuses rtnetlink, with a
// /proc/net/dev and a sysfs of the test's own.
struct Rig {
  TempDir dir{"wirewatch-counters"};
  ScriptedKernel kernel;
  std::unique_ptr<LinkTable> table;
  IfCounterTable read;

  explicit Rig(bool netlink = true) {
    kernel.links = {{1, "lo", 100, 200}, {2, "eth0", k4G + 5000, 5 * k4G + 7}};
    LinkTableSources sources;
    if (netlink)
      sources.open = [this](uint32_t groups, size_t bytes) { return kernel.Open(groups, bytes); };
    else
      sources.socket = [](int, int, int) {
        errno = EPROTONOSUPPORT;
        return -1;
      };
    sources.procNetDev = dir.path() / "dev";
    sources.sysfs.sysClassNet = dir.path() / "sys";
    sources.readDeadline = 50ms;
    table = std::make_unique<LinkTable>(sources);
  }
  ~Rig() { table.reset(); }  // closes its sockets before the kernel's threads are joined

  // Links, their received octets and their sent octets, in the file's order.
  void ProcNetDev(const std::vector<std::tuple<std::string, uint64_t, uint64_t>>& links) {
    std::ofstream out(dir.path() / "dev");
    out << "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n";
    for (const auto& [name, in, out_] : links)
      out << "  " << name << ": " << in << " 1 0 0 0 0 0 0 " << out_ << " 2 0 0 0 0 0 0\n";
  }

  // A link in sysfs: its index, and the speed file's text where there is one.
  void Sysfs(const std::string& name, int index, std::optional<std::string> speed = {}) {
    auto at = dir.path() / "sys" / name;
    std::filesystem::create_directories(at);
    for (auto [file, value] : {std::pair{"ifindex", std::to_string(index)},
                               {"type", "1"},
                               {"flags", "0x1003"},
                               {"operstate", "up"},
                               {"mtu", "1500"}})
      std::ofstream(at / file) << value << "\n";
    if (speed) std::ofstream(at / "speed") << *speed << "\n";
  }

  // Counter dumps answered `late`, as the kernel's link lock holds them up.
  void HoldCounterDumps(std::chrono::milliseconds late) {
    kernel.answer = [this, late](uint16_t type, uint32_t seq) -> std::optional<Datagrams> {
      if (type != RTM_GETSTATS) return std::nullopt;
      auto answer = kernel.Model(type, seq);
      std::this_thread::sleep_for(late);
      return answer;
    };
  }

  std::vector<Row> Read() {
    EXPECT_EQ(table->ReadCounters(read), 0u);
    EXPECT_EQ(read.counterBits, 64u);
    std::vector<Row> rows;
    for (const auto& r : read.rows) rows.push_back({r.index, r.inOctets, r.outOctets, r.speed});
    return rows;
  }

  // The identity of the link at `index` in the latest read; 0 where there is none.
  uint64_t Identity(uint32_t index) const {
    for (const auto& r : read.rows)
      if (r.index == index) return r.link;
    return 0;
  }
};

// The kernel's 64-bit counters, whole, from rtnetlink and from /proc/net/dev alike; the table's
// rows keep their low 32 bits.
TEST(CountersRead, CountersPastFourGibibytesComeWhole) {
  Rig rig;
  EXPECT_EQ(rig.Read(), (std::vector<Row>{{1, 100, 200, 0}, {2, k4G + 5000, 5 * k4G + 7, 0}}));
  EXPECT_EQ(rig.table->LastSource(), LinkTable::Source::Reader);
  rig.ProcNetDev({{"lo", 300, 400}, {"eth0", 3 * k4G + 1, 7 * k4G}});
  EXPECT_EQ(rig.Read(), (std::vector<Row>{{1, 300, 400, 0}, {2, 3 * k4G + 1, 7 * k4G, 0}}));
  EXPECT_EQ(rig.table->LastSource(), LinkTable::Source::ProcNetDev);

  CIpHelper helper(
      [&](uint8_t* p, uint32_t* s, int32_t o) { return rig.table->GetIfTable(p, s, o); },
      [](const std::string&, const std::string&) {});
  auto eth0 = helper.Interfaces()->Item(2);
  EXPECT_EQ(static_cast<uint32_t>(eth0->OctetsReceived()), 1u);
  EXPECT_EQ(static_cast<uint32_t>(eth0->OctetsSent()), 0u);
}

// A counters read between GetIfTable's size call and its fill call leaves the fill call the
// snapshot of the size call.
TEST(CountersRead, BetweenTheTablesTwoCallsLeavesTheFillCallItsSnapshot) {
  Rig rig;
  uint32_t size = 0;
  ASSERT_EQ(rig.table->GetIfTable(nullptr, &size, 0), 122u);
  ASSERT_EQ(size, 4u + 2 * 860u);
  rig.kernel.links.push_back({3, "eth1", 1, 2});
  rig.kernel.Announce();
  EXPECT_EQ(rig.Read().size(), 3u);
  std::vector<uint8_t> buffer(size);
  EXPECT_EQ(rig.table->GetIfTable(buffer.data(), &size, 0), 0u);
  EXPECT_EQ(size, 4u + 2 * 860u);
  EXPECT_EQ(buffer[0], 2);
}

// A link keeps its identity while its index stays, renamed or not; a link made under an index
// whose deletion was announced, or under an index not seen before, is another. Identities come
// from one counter of the process: two tables never give one to two links.
TEST(CountersRead, ALinkMadeAnewUnderAnIndexIsAnotherLink) {
  Rig rig;
  rig.Read();
  const uint64_t lo = rig.Identity(1), eth0 = rig.Identity(2);
  EXPECT_NE(lo, 0u);
  EXPECT_NE(eth0, 0u);
  EXPECT_NE(lo, eth0);

  rig.ProcNetDev({{"lo", 150, 250}, {"eth0", k4G + 6000, 5 * k4G + 8}});
  rig.Read();
  EXPECT_EQ(rig.Identity(1), lo) << "the file's read";
  EXPECT_EQ(rig.Identity(2), eth0) << "the file's read";

  rig.kernel.links[1].name = "wan0";
  rig.kernel.Announce();
  rig.Read();
  EXPECT_EQ(rig.table->LastSource(), LinkTable::Source::Reader);
  EXPECT_EQ(rig.Identity(2), eth0) << "renamed";

  // Deleted, and another made under its index: its counters start again.
  rig.kernel.links[1] = {2, "eth0", 10, 20};
  rig.kernel.AnnounceDeleted(2);
  EXPECT_EQ(rig.Read(), (std::vector<Row>{{1, 100, 200, 0}, {2, 10, 20, 0}}));
  const uint64_t remade = rig.Identity(2);
  EXPECT_NE(remade, eth0);
  EXPECT_NE(remade, lo);
  EXPECT_EQ(rig.Identity(1), lo);

  // Re-created under its name with an index of its own.
  rig.kernel.links[1] = {3, "eth0", 1, 2};
  rig.kernel.AnnounceDeleted(2);
  rig.Read();
  EXPECT_EQ(rig.Identity(2), 0u);
  EXPECT_NE(rig.Identity(3), 0u);
  EXPECT_NE(rig.Identity(3), remade);

  Rig other;
  other.Read();
  std::set<uint64_t> all{lo, eth0, remade, rig.Identity(3), other.Identity(1), other.Identity(2)};
  EXPECT_EQ(all.size(), 6u) << "an identity given twice";
}

// A link that the table first sees in /proc/net/dev, while the counter dump is held up, keeps
// the identity it had there once rtnetlink answers again: one table gives the identities,
// whichever source the snapshot came from.
TEST(CountersRead, ALinkFirstSeenInProcNetDevKeepsItsIdentityWhenRtnetlinkAnswers) {
  Rig rig;
  rig.Read();
  const uint64_t lo = rig.Identity(1);
  rig.HoldCounterDumps(300ms);
  rig.Sysfs("eth1", 3);
  rig.kernel.links.push_back({3, "eth1", 7, 8});
  rig.kernel.Announce();
  rig.ProcNetDev({{"lo", 150, 250}, {"eth0", 1, 2}, {"eth1", 7, 8}});
  EXPECT_EQ(rig.Read(), (std::vector<Row>{{1, 150, 250, 0}, {2, 1, 2, 0}, {3, 7, 8, 0}}));
  EXPECT_EQ(rig.table->LastSource(), LinkTable::Source::ProcNetDev);
  const uint64_t eth1 = rig.Identity(3);
  EXPECT_NE(eth1, 0u);
  // The reader's read dumps the counters twice (the announcement comes among the first's
  // replies), each held up: both are answered before the script changes.
  std::this_thread::sleep_for(900ms);
  rig.kernel.answer = nullptr;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       rig.table->LastSource() != LinkTable::Source::Reader &&
       std::chrono::steady_clock::now() < deadline;)
    rig.Read();
  ASSERT_EQ(rig.table->LastSource(), LinkTable::Source::Reader);
  EXPECT_EQ(rig.Identity(3), eth1);
  EXPECT_EQ(rig.Identity(1), lo);
}

// Speeds from 10 Mbit/s to 100 Gbit/s come whole in the counters read; the table's 32-bit
// dwSpeed holds those past 4.29 Gbit/s at its largest value. A speed the link does not know
// (down: -1, or no file, or no number) is 0.
TEST(CountersRead, SpeedsComeAsWideAsSysfsGivesThem) {
  struct Case {
    std::optional<std::string> sysfs;
    uint64_t speed;
    uint32_t dwSpeed;
  } cases[] = {
      {"10", 10'000'000, 10'000'000},
      {"100", 100'000'000, 100'000'000},
      {"1000", 1'000'000'000, 1'000'000'000},
      {"2500", 2'500'000'000, 2'500'000'000u},
      {"5000", 5'000'000'000, UINT32_MAX},
      {"10000", 10'000'000'000, UINT32_MAX},
      {"25000", 25'000'000'000, UINT32_MAX},
      {"40000", 40'000'000'000, UINT32_MAX},
      {"100000", 100'000'000'000, UINT32_MAX},
      {"-1", 0, 0},
      {"fast", 0, 0},
      {std::nullopt, 0, 0},
  };
  Rig rig;
  rig.kernel.links.clear();
  int32_t index = 1;
  for (const Case& c : cases) {
    const std::string name = "eth" + std::to_string(index);
    rig.Sysfs(name, index, c.sysfs);
    rig.kernel.links.push_back({index++, name, 0, 0});
  }
  const auto rows = rig.Read();
  CIpHelper helper(
      [&](uint8_t* p, uint32_t* s, int32_t o) { return rig.table->GetIfTable(p, s, o); },
      [&](IfCounterTable& t) { return rig.table->ReadCounters(t); },
      [](const std::string&, const std::string&) {});
  const auto records = helper.Interfaces();
  ASSERT_EQ(rows.size(), std::size(cases));
  ASSERT_EQ(records->Count(), static_cast<int32_t>(std::size(cases)));
  for (size_t n = 0; n < rows.size(); ++n) {
    const auto text = cases[n].sysfs.value_or("(none)");
    EXPECT_EQ(rows[n].speed, cases[n].speed) << "sysfs speed " << text;
    const auto record = records->Item(static_cast<int32_t>(n + 1));
    EXPECT_EQ(static_cast<uint32_t>(record->Speed()), cases[n].dwSpeed) << "sysfs speed " << text;
    EXPECT_EQ(record->LinkSpeed(), cases[n].speed) << "sysfs speed " << text;
  }
}

// Where rtnetlink cannot be used at all, /proc/net/dev and sysfs give the links: the file's
// 64-bit counters, the indexes sysfs gives, and a new identity for a link that another index
// now holds the name of.
TEST(CountersRead, WithoutRtnetlinkProcNetDevGivesTheCounters) {
  Rig rig(false);
  rig.Sysfs("lo", 1);
  rig.Sysfs("eth0", 2, "2500");
  rig.ProcNetDev({{"lo", 5 * k4G, 6 * k4G}, {"eth0", k4G + 1, 2}});
  EXPECT_EQ(rig.Read(),
            (std::vector<Row>{{1, 5 * k4G, 6 * k4G, 0}, {2, k4G + 1, 2, 2'500'000'000}}));
  const uint64_t lo = rig.Identity(1), eth0 = rig.Identity(2);
  EXPECT_NE(lo, 0u);
  EXPECT_NE(eth0, 0u);
  EXPECT_NE(lo, eth0);

  std::filesystem::remove_all(rig.dir.path() / "sys" / "eth0");
  rig.Sysfs("eth0", 4, "2500");
  rig.ProcNetDev({{"lo", 5 * k4G + 10, 6 * k4G}, {"eth0", 3, 4}});
  EXPECT_EQ(rig.Read(),
            (std::vector<Row>{{1, 5 * k4G + 10, 6 * k4G, 0}, {4, 3, 4, 2'500'000'000}}));
  EXPECT_EQ(rig.Identity(1), lo);
  EXPECT_NE(rig.Identity(4), eth0);
  EXPECT_NE(rig.Identity(4), 0u);
}

}  // namespace
