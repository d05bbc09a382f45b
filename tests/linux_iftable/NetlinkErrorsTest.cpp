#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "linux/iftable/LinkReader.h"
#include "support/ScriptedKernel.h"
#include "support/TempDir.h"

namespace {

using Datagrams = ScriptedKernel::Datagrams;

// What one read gave: whether it succeeded, its totals (the table's 32-bit sums) and names.
struct Totals {
  bool ok;
  uint32_t in, out;
  std::vector<std::string> names;
  bool operator==(const Totals&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Totals& t) {
  os << (t.ok ? "read" : "failed") << " in " << t.in << " out " << t.out << " rows";
  for (const auto& n : t.names) os << " " << n;
  return os;
}

// The scripted kernel's two links, whose received octets pass 2^32: these totals keep the low
// 32 bits, as the table does. /proc/net/dev, where the read falls back to it, shows other counters
// for lo alone.
const Totals kFromNetlink{true, 100 + 5000, 200 + 7000, {"lo", "eth0"}};
const Totals kFromProcNetDev{true, 1111, 2222, {"lo"}};

struct Rig {
  TempDir dir{"wirewatch-netlink"};
  ScriptedKernel kernel;
  std::unique_ptr<LinkReader> reader;

  Rig() {
    kernel.links = {{1, "lo", 100, 200}, {2, "eth0", (1ull << 32) + 5000, 7000}};
    std::ofstream(dir.path() / "dev")
        << "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n"
        << "    lo: 1111 1 0 0 0 0 0 0 2222 2 0 0 0 0 0 0\n";
    LinkTableSources sources;
    sources.open = [this](uint32_t groups, size_t bytes) { return kernel.Open(groups, bytes); };
    sources.procNetDev = dir.path() / "dev";
    sources.sysfs.sysClassNet = dir.path() / "no-sysfs";
    reader = std::make_unique<LinkReader>(sources);
  }
  ~Rig() { reader.reset(); }  // closes its sockets before the kernel's threads are joined

  Totals Read() {
    LinkSnapshot s;
    Totals t{reader->Read(s), 0, 0, {}};
    for (size_t n = 0; t.ok && n < s.Size(); ++n) {
      t.names.push_back((*s.links)[n].attributes.name);
      t.in += static_cast<uint32_t>(s.counters[n].inOctets);
      t.out += static_cast<uint32_t>(s.counters[n].outOctets);
    }
    return t;
  }

  // The reads, of `reads`, in which the kernel was asked for RTM_GETSTATS.
  std::vector<int> ReadsAskingForStats(int reads, int refusedFor = 1 << 30) {
    std::vector<int> asked;
    for (int read = 1; read <= reads; ++read) {
      size_t before = kernel.Requests().size();
      if (read == refusedFor) kernel.answer = nullptr;
      EXPECT_EQ(Read(), kFromNetlink) << "read " << read;
      auto requests = kernel.Requests();
      if (std::count(requests.begin() + static_cast<long>(before), requests.end(), RTM_GETSTATS))
        asked.push_back(read);
    }
    return asked;
  }
};

// The counter dump answered once with each kind of fault, then as it should be.
TEST(NetlinkErrors, EveryFaultyCounterAnswerStillGivesTheTableAndTheNextReadRecovers) {
  auto once = [](std::function<Datagrams(uint32_t seq)> faulty) {
    return [faulty, used = false](uint16_t type, uint32_t seq) mutable -> std::optional<Datagrams> {
      if (type != RTM_GETSTATS || std::exchange(used, true)) return std::nullopt;
      return faulty(seq);
    };
  };
  auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::function<Datagrams(uint32_t)> faulty;
    Totals first;
  } cases[] = {
      // Counters from the link dump.
      {"refused: a kernel without RTM_GETSTATS",
       [](uint32_t seq) { return Datagrams{ScriptedKernel::Error(seq, -EOPNOTSUPP)}; },
       kFromNetlink},
      {"refused: busy", [](uint32_t seq) { return Datagrams{ScriptedKernel::Error(seq, -EBUSY)}; },
       kFromNetlink},
      // The reply makes room for itself, and the read asks again.
      {"end of dump: message too large",
       [](uint32_t seq) { return Datagrams{ScriptedKernel::Done(seq, -EMSGSIZE)}; }, kFromNetlink},
      {"a datagram larger than the receive buffer",
       [&](uint32_t seq) {
         std::vector<uint8_t> filler(20000);
         NetlinkMessage noop(NLMSG_NOOP, 0, seq);
         noop.Raw(filler.data(), filler.size());
         return Datagrams{with(noop.Bytes(), ScriptedKernel::Done(seq, 0))};
       },
       kFromNetlink},
      // The exchange breaks down: the read falls back to /proc/net/dev.
      {"an error of 0", [](uint32_t seq) { return Datagrams{ScriptedKernel::Error(seq, 0)}; },
       kFromProcNetDev},
      {"a truncated error",
       [](uint32_t seq) { return Datagrams{ScriptedKernel::Error(seq, -EINVAL, 2)}; },
       kFromProcNetDev},
      {"a truncated end of dump",
       [](uint32_t seq) { return Datagrams{NetlinkMessage(NLMSG_DONE, NLM_F_MULTI, seq).Bytes()}; },
       kFromProcNetDev},
      {"end of dump: out of memory",
       [](uint32_t seq) { return Datagrams{ScriptedKernel::Done(seq, -ENOMEM)}; }, kFromProcNetDev},
      {"a message longer than its datagram",
       [](uint32_t seq) {
         auto done = ScriptedKernel::Done(seq, 0);
         done[0] = 200;
         return Datagrams{done};
       },
       kFromProcNetDev},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.kernel.answer = once(c.faulty);
    EXPECT_EQ(rig.Read(), c.first) << c.what;
    EXPECT_EQ(rig.Read(), kFromNetlink) << c.what << ", the read after";
  }
}

TEST(NetlinkErrors, RefusedLinkDumpFallsBackToProcNetDev) {
  Rig rig;
  rig.kernel.answer = [](uint16_t type, uint32_t seq) -> std::optional<Datagrams> {
    if (type != RTM_GETLINK) return std::nullopt;
    return Datagrams{ScriptedKernel::Error(seq, -EPERM)};
  };
  EXPECT_EQ(rig.Read(), kFromProcNetDev);
  rig.kernel.answer = nullptr;
  EXPECT_EQ(rig.Read(), kFromNetlink);
}

// A refusal that the kernel will repeat is asked again after 2, 4, 8, ... reads; a passing one
// on the next read. Meanwhile the link dump gives the counters; once the kernel takes the
// request again, every read asks it.
TEST(NetlinkErrors, RefusedCounterDumpIsAskedAgainAfterABackOff) {
  struct Case {
    int error;
    std::vector<int> asked;
  } cases[] = {
      {EOPNOTSUPP, {1, 4, 9, 18}},
      {EINVAL, {1, 4, 9, 18}},
      {EPERM, {1, 4, 9, 18}},
      {EINTR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {EBUSY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.kernel.answer = [&](uint16_t type, uint32_t seq) -> std::optional<Datagrams> {
      if (type != RTM_GETSTATS) return std::nullopt;
      return Datagrams{ScriptedKernel::Error(seq, -c.error)};
    };
    EXPECT_EQ(rig.ReadsAskingForStats(20), c.asked) << "errno " << c.error;
  }
  Rig rig;
  rig.kernel.answer = [](uint16_t type, uint32_t seq) -> std::optional<Datagrams> {
    if (type != RTM_GETSTATS) return std::nullopt;
    return Datagrams{ScriptedKernel::Error(seq, -EOPNOTSUPP)};
  };
  EXPECT_EQ(rig.ReadsAskingForStats(12, 9), (std::vector<int>{1, 4, 9, 10, 11, 12}));
  size_t before = rig.kernel.Requests().size();
  rig.Read();
  EXPECT_EQ(rig.kernel.Requests().size(), before + 1) << "the counter dump alone, links known";
}

}  // namespace
