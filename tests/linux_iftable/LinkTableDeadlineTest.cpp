#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkTable.h"
#include "support/ScriptedKernel.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Datagrams = ScriptedKernel::Datagrams;
using Source = LinkTable::Source;

struct Seen {
  Source source;
  int32_t in, out;
  std::vector<std::string> names;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << "source " << static_cast<int>(s.source) << " in " << s.in << " out " << s.out << " rows";
  for (const auto& n : s.names) os << " " << n;
  return os;
}

// A table over a scripted kernel whose counter dumps can be held up, as the kernel's link lock
// holds them, and a /proc/net/dev of the test's own.
struct Rig {
  TempDir dir{"wirewatch-deadline"};
  ScriptedKernel kernel;
  std::unique_ptr<LinkTable> table;
  std::unique_ptr<CIpHelper> helper;

  explicit Rig(std::function<void(LinkTableSources&)> more = {}) {
    kernel.links = {{1, "lo", 100, 200}, {2, "eth0", 1000, 2000}};
    LinkTableSources sources;
    sources.open = [this](uint32_t groups, size_t bytes) { return kernel.Open(groups, bytes); };
    sources.procNetDev = dir.path() / "dev";
    sources.sysfs.sysClassNet = dir.path() / "no-sysfs";
    sources.readDeadline = 50ms;
    if (more) more(sources);
    table = std::make_unique<LinkTable>(sources);
    helper = std::make_unique<CIpHelper>(
        [this](uint8_t* p, uint32_t* s, int32_t o) { return table->GetIfTable(p, s, o); },
        [](const std::string&, const std::string&) {});
  }
  ~Rig() {
    helper.reset();
    table.reset();
  }

  // Links and their received octets, in the file's order; each has sent twice as many.
  void ProcNetDev(const std::vector<std::pair<std::string, int>>& links) {
    std::ofstream out(dir.path() / "dev");
    out << "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n";
    for (const auto& [name, in] : links)
      out << "  " << name << ": " << in << " 1 0 0 0 0 0 0 " << 2 * in << " 2 0 0 0 0 0 0\n";
  }

  // A link in sysfs alone, as one made after the latest read of the table.
  void Sysfs(const std::string& name, int index) {
    auto at = dir.path() / "no-sysfs" / name;
    std::filesystem::create_directories(at);
    for (auto [file, value] : {std::pair{"ifindex", std::to_string(index)},
                               {"type", "1"},
                               {"flags", "0x1003"},
                               {"operstate", "up"},
                               {"mtu", "1400"}})
      std::ofstream(at / file) << value << "\n";
  }

  // Counter dumps answered with the counters of the moment they were asked, `late`.
  void HoldCounterDumps(std::chrono::milliseconds late) {
    kernel.answer = [this, late](uint16_t type, uint32_t seq) -> std::optional<Datagrams> {
      if (type != RTM_GETSTATS) return std::nullopt;
      auto answer = kernel.Model(type, seq);
      std::this_thread::sleep_for(late);
      return answer;
    };
  }

  Seen Read(double& ms) {
    auto began = Clock::now();
    Seen s{Source::None, 0, 0, {}};
    // The table's own sums, of the rows it holds now.
    for (const auto& r : *helper->Interfaces()) {
      s.names.push_back(r->InterfaceName());
      s.in += r->OctetsReceived();
      s.out += r->OctetsSent();
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    s.source = table->LastSource();
    return s;
  }
};

const std::vector<std::string> kBoth{"lo", "eth0"};

// While nothing is announced, a read asks the kernel nothing: the rows stand and the counters
// come from /proc/net/dev, whatever the order of its lines, on the caller's thread alone. An
// announcement has the reader read the links again.
TEST(LinkTableDeadline, OnlyAnnouncedChangesAskTheReader) {
  Rig rig;
  double ms = 0;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1100, 2200, kBoth}));
  const size_t asked = rig.kernel.Requests().size();
  for (int in : {150, 160, 170}) {
    rig.ProcNetDev({{"eth0", 10 * in}, {"lo", in}});
    EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 11 * in, 22 * in, kBoth})) << in;
  }
  EXPECT_EQ(rig.kernel.Requests().size(), asked) << "the reader was asked";

  rig.kernel.links = {{1, "lo", 180, 360}, {2, "eth0", 1800, 3600}, {3, "eth1", 5, 10}};
  rig.kernel.Announce();
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1985, 3970, {"lo", "eth0", "eth1"}}));
  EXPECT_GT(rig.kernel.Requests().size(), asked);
  rig.ProcNetDev({{"lo", 190}, {"eth0", 1900}, {"eth1", 6}});
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 2096, 4192, {"lo", "eth0", "eth1"}}));
}

// Links announced while the counter dump is held up for 400 ms: the reads meanwhile end at the
// deadline with the counters of /proc/net/dev for the links the table knows; the dump's late
// answer, whose counters are older than the file's, is dropped, and the reader asked again.
TEST(LinkTableDeadline, HeldUpCounterDumpGivesWayToProcNetDevAndItsLateAnswerIsDropped) {
  Rig rig;
  rig.ProcNetDev({{"lo", 150}, {"eth0", 1500}});
  double ms = 0;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1100, 2200, kBoth}));

  rig.HoldCounterDumps(400ms);
  rig.kernel.Announce();
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 1650, 3300, kBoth}));
  EXPECT_LT(ms, 250) << "the read waited for the held-up dump";
  rig.ProcNetDev({{"lo", 160}, {"eth0", 1600}});
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 1760, 3520, kBoth})) << "still held up";
  EXPECT_LT(ms, 250);

  // The late answer is there now, with 1100 and 2200: the announcement, which the reader sees
  // among the replies of its held-up dump, has it dump the links and, held up, the counters again.
  std::this_thread::sleep_for(900ms);
  rig.kernel.answer = nullptr;
  rig.kernel.links = {{1, "lo", 170, 340}, {2, "eth0", 1700, 3400}};
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1870, 3740, kBoth}));
}

// While the dump is held up, links come and go in /proc/net/dev: a link gone loses its row,
// and one the table has not seen yet gets a row from sysfs, in index order.
TEST(LinkTableDeadline, HeldUpReadsFollowTheLinksOfProcNetDev) {
  Rig rig;
  double ms = 0;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1100, 2200, kBoth}));
  rig.HoldCounterDumps(300ms);
  rig.Sysfs("eth1", 3);
  rig.ProcNetDev({{"eth1", 7}, {"lo", 150}});
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 157, 314, {"lo", "eth1"}}));
  auto eth1 = rig.helper->Interfaces()->Item(2);
  EXPECT_EQ(eth1->InterfaceIndex(), 3);
  EXPECT_EQ(eth1->MaximumTransmissionUnit(), 1400);
  EXPECT_EQ(eth1->OperationalStatus(), 5);
  EXPECT_EQ(eth1->Speed(), 0) << "sysfs gives the speed under the link lock";
  std::this_thread::sleep_for(400ms);
  rig.kernel.answer = nullptr;
}

// Held up with no /proc/net/dev to turn to, a read gives the latest table again: its totals
// neither go back nor count anything twice.
TEST(LinkTableDeadline, HeldUpWithoutProcNetDevGivesTheLatestTableAgain) {
  Rig rig;
  double ms = 0;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1100, 2200, kBoth}));
  rig.HoldCounterDumps(300ms);
  rig.kernel.links[0].inOctets = 900;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Unchanged, 1100, 2200, kBoth}));
  EXPECT_LT(ms, 250);
  std::this_thread::sleep_for(400ms);
  rig.kernel.answer = nullptr;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1900, 2200, kBoth}));
}

// A reader that cannot have a thread says so once and reads on the caller's thread: the first
// read from rtnetlink, the ones after an announcement from /proc/net/dev and sysfs, without
// waiting for a held-up dump.
TEST(LinkTableDeadline, WithoutAThreadTheTableReadsInlineAndNeverWaitsAfterTheFirstRead) {
  testing::internal::CaptureStderr();
  Rig rig([](LinkTableSources& s) {
    s.startThread = [](std::function<void()>) -> std::thread {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
  });
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(rig.table->Threaded());
  EXPECT_NE(told.find("no thread of its own"), std::string::npos) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;

  double ms = 0;
  EXPECT_EQ(rig.Read(ms), (Seen{Source::Reader, 1100, 2200, kBoth}));
  rig.HoldCounterDumps(1000ms);
  rig.Sysfs("eth1", 3);
  rig.ProcNetDev({{"lo", 150}, {"eth0", 1500}, {"eth1", 7}});
  rig.kernel.Announce();
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 1657, 3314, {"lo", "eth0", "eth1"}}));
  EXPECT_LT(ms, 250) << "the read waited for the held-up dump";
  rig.ProcNetDev({{"lo", 160}, {"eth0", 1600}, {"eth1", 8}});
  EXPECT_EQ(rig.Read(ms), (Seen{Source::ProcNetDev, 1768, 3536, {"lo", "eth0", "eth1"}}));
  rig.kernel.answer = nullptr;
}

}  // namespace

// A process forked after the table was read is refused, with one line on stderr, both calls of
// the read; the parent's reader, idle on its condition at the fork, is no concern of the child's
// even when the table goes there, and a table the child makes is its own.
TEST(LinkTableDeadline, ForkedProcessIsRefusedAndReadsATableOfItsOwn) {
  LinkTableSources sources;
  sources.readDeadline = std::chrono::minutes(1);
  auto* table = new LinkTable(sources);
  uint32_t size = 0;
  ASSERT_EQ(table->GetIfTable(nullptr, &size, 0), 122u);
  ASSERT_EQ(table->LastSource(), Source::Reader);
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(told[1], 2);
    std::vector<uint8_t> buffer(size);
    uint32_t sized = 0, filled = size;
    int failures = (table->GetIfTable(nullptr, &sized, 0) != 6) +
                   (table->GetIfTable(buffer.data(), &filled, 0) != 6) * 2;
    delete table;  // would wait for ever on the parent's reader
    LinkTable own(sources);
    failures += (own.GetIfTable(nullptr, &sized, 0) != 122u || !own.Threaded()) * 4;
    _exit(failures);
  }
  close(told[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::string said;
  char chunk[512];
  for (ssize_t n; (n = read(told[0], chunk, sizeof chunk)) > 0;) said.append(chunk, n);
  close(told[0]);
  EXPECT_NE(said.find("forked"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(table->GetIfTable(nullptr, &size, 0), 122u) << "the parent reads on";
  delete table;
}
