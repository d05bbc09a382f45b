#include <gtest/gtest.h>
#include <net/if.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"
#include "linux/iftable/LinkTable.h"
#include "support/LinkLifetimes.h"
#include "support/LinkRequests.h"
#include "support/PrivateNetns.h"
#include "support/ProcessFigures.h"

namespace {

using Clock = LinkLifetimes::Clock;
using namespace std::chrono_literals;

// Adds and deletes veth pairs in a few slots, at random, as fast as the kernel takes it; about
// a third of the new pairs are brought up, so that operational states change too. Every few
// seconds a burst of veth pairs comes and then goes all at once, in one request, so that a
// read meets over a hundred rows and as many announcements at once.
class Churner {
 public:
  explicit Churner(LinkLifetimes& book) : book_(book), thread_([this] { Run(); }) {}
  ~Churner() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  static constexpr int kBurstPairs = 64;
  std::atomic<int64_t> added{0}, deleted{0}, refused{0}, bursts{0};

  // The first requests the kernel refused, with its errno, to be read once stopped.
  std::string Refusals() const {
    std::string text;
    for (const auto& r : refusals_) text += "\n  " + r;
    return text;
  }

 private:
  static constexpr int kSlots = 12;
  static constexpr uint32_t kBurstGroup = 77;
  static constexpr auto kBurstEvery = std::chrono::seconds(5);

  void Burst(LinkRequests& requests, int64_t serial) {
    std::vector<std::string> names;
    for (int i = 0; i < kBurstPairs; ++i) {
      std::string stem = std::to_string(serial) + "x" + std::to_string(i);
      std::vector<std::string> pair{"wb" + stem, "wp" + stem};
      book_.Adding(pair);
      auto asked = Clock::now();
      if (Refused(requests.AddVethPair(pair[0], pair[1], kBurstGroup), "add " + pair[0])) continue;
      book_.Added(pair, asked, Clock::now());
      names.insert(names.end(), pair.begin(), pair.end());
    }
    book_.Deleting(names, Clock::now());
    Refused(requests.DeleteGroup(kBurstGroup), "delete the burst's group");
    book_.Deleted(names, Clock::now());
    ++bursts;
  }

  void Run() {
    LinkRequests requests;
    std::mt19937 random(7);
    std::optional<std::string> slots[kSlots];
    auto nextBurst = Clock::now();  // the first at once, so that warming up sees one
    for (int64_t serial = 0; !stop_;) {
      if (Clock::now() >= nextBurst) {
        Burst(requests, ++serial);
        nextBurst = Clock::now() + kBurstEvery;
        continue;
      }
      auto& slot = slots[random() % kSlots];
      if (!slot) {
        ++serial;
        std::vector<std::string> pair{"wc" + std::to_string(serial), "wd" + std::to_string(serial)};
        book_.Adding(pair);
        auto asked = Clock::now();
        if (Refused(requests.AddVethPair(pair[0], pair[1]), "add " + pair[0])) continue;
        book_.Added(pair, asked, Clock::now());
        ++added;
        if (random() % 3 == 0)
          for (const auto& name : pair) Refused(requests.SetUp(name), "set " + name + " up");
        slot = pair[0];
      } else {
        std::string peer = "wd" + slot->substr(2);
        book_.Deleting({*slot, peer}, Clock::now());
        Refused(requests.Delete(*slot), "delete " + *slot);
        book_.Deleted({*slot, peer}, Clock::now());
        ++deleted;
        slot.reset();
      }
    }
  }

  // 0, or the refused request `what` counted and noted.
  bool Refused(int error, const std::string& what) {
    if (error == 0) return false;
    ++refused;
    if (refusals_.size() < 20) refusals_.push_back(what + ": " + std::strerror(error));
    return true;
  }

  LinkLifetimes& book_;
  std::vector<std::string> refusals_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One reader of the table, its failures and the first few faults it found.
struct Reader {
  explicit Reader(GetIfTableFn fn)
      : helper(std::move(fn), [this](const std::string&, const std::string&) { ++boxes; }) {}

  void Read(LinkLifetimes& book) {
    auto start = Clock::now();
    auto rows = helper.Interfaces();
    auto end = Clock::now();
    ++reads;
    std::vector<std::string> found;
    std::vector<LinkLifetimes::Row> seen;
    int32_t last = 0;
    for (const auto& r : *rows) {
      if (r->InterfaceIndex() <= last) found.push_back(r->InterfaceName() + ": out of index order");
      if (r->InterfaceName().empty()) found.push_back("a row without a name");
      last = r->InterfaceIndex();
      seen.push_back({r->InterfaceIndex(), r->InterfaceName()});
    }
    if (rows->Count() == 0) found.push_back("an empty table: the read failed");
    for (auto& f : book.Check(seen, start, end)) found.push_back(std::move(f));
    if (!found.empty()) ++faultyReads;
    for (auto& f : found)
      if (faults.size() < 20) faults.push_back("read " + std::to_string(reads) + ": " + f);
  }

  CIpHelper helper;
  int boxes = 0;
  int64_t reads = 0;
  int64_t faultyReads = 0;
  std::vector<std::string> faults;
};

std::string Report(const Reader& reader) {
  std::string text;
  for (const auto& f : reader.faults) text += "\n  " + f;
  return text;
}

// The table as the program reads it, every millisecond, and a second table read every 500 ms,
// which lets the announcements of many changes pile up between two reads.
TEST(InterfaceChurn, EveryReadIsCompleteWhileVethPairsComeAndGo) {
  InPrivateNetns([] {
    const auto duration =
        std::chrono::duration<double>(SecondsFromEnv("WIREWATCH_SOAK_SECONDS", 5));
    ASSERT_EQ(Ip("link set lo up"), 0);
    ASSERT_EQ(Ip("link add wwstay0 type veth peer name wwstay1"), 0);
    ASSERT_EQ(Ip("link set wwstay0 up"), 0);
    LinkLifetimes book;
    for (const char* name : {"lo", "wwstay0", "wwstay1"})
      book.Permanent(name, static_cast<int32_t>(if_nametoindex(name)));

    LinuxIfTable fastTable;
    LinkTable slowTable;
    Reader fast(fastTable.Function());
    Reader slow([&](uint8_t* p, uint32_t* s, int32_t o) { return slowTable.GetIfTable(p, s, o); });
    Churner churner(book);
    auto nextSlow = Clock::now();
    auto run = [&](std::chrono::duration<double> span, auto more) {
      auto until = Clock::now() + span;
      while (Clock::now() < until || more()) {
        fast.Read(book);
        if (Clock::now() >= nextSlow) {
          slow.Read(book);
          nextSlow += 500ms;
        }
        std::this_thread::sleep_for(1ms);
      }
    };
    // Sockets opened, caches and allocator at their working size: a burst and a second.
    run(1s, [&] { return churner.bursts == 0; });
    run(1s, [] { return false; });
    const auto before = ProcessFigures::Now();
    run(duration, [] { return false; });
    const auto after = ProcessFigures::Now();
    churner.Stop();

    std::printf(
        "churn for %.0f s: %lld pairs added, %lld deleted, %lld bursts of %d pairs, %lld "
        "requests refused; %lld fast "
        "reads, %lld slow reads\nRSS %lld KiB -> %lld KiB, open descriptors %d -> %d\n",
        duration.count(), static_cast<long long>(churner.added.load()),
        static_cast<long long>(churner.deleted.load()),
        static_cast<long long>(churner.bursts.load()), Churner::kBurstPairs,
        static_cast<long long>(churner.refused.load()), static_cast<long long>(fast.reads),
        static_cast<long long>(slow.reads), static_cast<long long>(before.rssKiB),
        static_cast<long long>(after.rssKiB), before.openFds, after.openFds);
    EXPECT_GT(churner.added, 10) << "the links hardly changed";
    EXPECT_EQ(churner.refused, 0) << churner.Refusals();
    for (const Reader* r : {&fast, &slow}) {
      EXPECT_EQ(r->faultyReads, 0) << "of " << r->reads << " reads:" << Report(*r);
      EXPECT_EQ(r->boxes, 0) << "the table could not be read at all";
    }
    EXPECT_EQ(after.openFds, before.openFds);
    if (kRssIsMeaningful) {
      EXPECT_LE(after.rssKiB - before.rssKiB, 1024) << "resident memory grew";
    }
    EXPECT_FALSE(LeaksFound()) << "see the leak report above";
  });
}

}  // namespace
