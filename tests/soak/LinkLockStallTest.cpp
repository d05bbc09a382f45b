#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkTable.h"
#include "support/LinkRequests.h"
#include "support/PrivateNetns.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPairs = 600;
constexpr int kRounds = 3;
constexpr uint32_t kGroup = 42;

// When one deletion of every link of the other namespace began and ended, on the steady clock,
// which all processes share.
struct Deletion {
  int64_t beganNs;
  int64_t endedNs;
};

int64_t Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// In a network namespace of its own: rounds of kPairs veth pairs, all up, then deleted in one
// request, which holds the kernel's link lock for every namespace meanwhile. Each deletion's
// times go to `out`; the process ends after the last round, 1 when a request failed.
[[noreturn]] void StallRounds(int out) {
  if (unshare(CLONE_NEWNET) != 0) _exit(1);
  LinkRequests requests;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kPairs; ++i) {
      std::string a = "s" + std::to_string(i) + "a", b = "s" + std::to_string(i) + "b";
      if (requests.AddVethPair(a, b, kGroup) != 0 || requests.SetUp(a) != 0 ||
          requests.SetUp(b) != 0)
        _exit(1);
    }
    std::this_thread::sleep_for(200ms);  // some reads before the lock is taken
    Deletion d{Ns(Clock::now()), 0};
    if (requests.DeleteGroup(kGroup) != 0) _exit(1);
    d.endedNs = Ns(Clock::now());
    if (write(out, &d, sizeof d) != sizeof d) _exit(1);
  }
  _exit(0);
}

// Datagrams over loopback to a socket of its own (so that no port-unreachable answer adds to
// them), which count on `lo` as they are sent: each adds its payload and its UDP and IPv4
// headers to the received and to the sent octets (loopback counts past its Ethernet header).
class LoopbackTraffic {
 public:
  static constexpr int kPayload = 1000;
  static constexpr int kOnTheWire = kPayload + 8 + 20;

  LoopbackTraffic()
      : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
        sink_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof to_;
    if (bind(sink_, reinterpret_cast<sockaddr*>(&to_), sizeof to_) != 0 ||
        getsockname(sink_, reinterpret_cast<sockaddr*>(&to_), &length) != 0)
      ADD_FAILURE() << "no loopback socket to send to";
  }
  ~LoopbackTraffic() {
    close(fd_);
    close(sink_);
  }

  // Octets that `count` datagrams added.
  int64_t Send(int count) {
    std::vector<char> payload(kPayload, 'x');
    int64_t sent = 0;
    for (int i = 0; i < count; ++i)
      if (sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to_),
                 sizeof to_) == kPayload)
        sent += kOnTheWire;
    char drain[kPayload];
    while (recv(sink_, drain, sizeof drain, 0) > 0) {
    }
    return sent;
  }

 private:
  int fd_;
  int sink_;
  sockaddr_in to_{};
};

// How long the calling thread has waited for a CPU while it could run, from the scheduler's
// statistics; 0 where the kernel keeps none.
std::chrono::nanoseconds WaitedForCpu() {
  std::ifstream in("/proc/thread-self/schedstat");
  int64_t running = 0, waiting = 0;
  in >> running >> waiting;
  return std::chrono::nanoseconds(waiting);
}

struct Read {
  Clock::time_point began, ended;
  std::chrono::nanoseconds waitedForCpu;
  LinkTable::Source source;
};

// Another namespace deletes hundreds of links in one request, again and again, while this one
// reads its table every 50 ms, with traffic on loopback between the reads. No read may wait for
// the kernel's link lock, and the totals follow the traffic exactly, whichever source each read
// took its counters from.
TEST(LinkLockStall, ReadsStayShortAndTotalsExactWhileAnotherNamespaceDeletesHundredsOfLinks) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    int times[2];
    ASSERT_EQ(pipe(times), 0);
    pid_t staller = fork();  // before any thread of this process
    ASSERT_GE(staller, 0);
    if (staller == 0) {
      close(times[0]);
      StallRounds(times[1]);
    }
    close(times[1]);

    LinkTable table;
    CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return table.GetIfTable(p, s, o); },
                     [](const std::string&, const std::string&) {});
    LoopbackTraffic traffic;
    std::vector<Read> reads;
    int64_t expectedIn = 0, expectedOut = 0;
    int wrongTotals = 0;
    helper.Interfaces();
    int64_t lastIn = helper.BytesReceived(), lastOut = helper.BytesSent();
    int status = 0;
    for (int round = 0; waitpid(staller, &status, WNOHANG) == 0; ++round) {
      const int64_t sent = traffic.Send(1 + round % 5);
      expectedIn += sent;
      expectedOut += sent;
      const auto waited = WaitedForCpu();
      Read r{Clock::now(), {}, {}, {}};
      auto rows = helper.Interfaces();
      r.ended = Clock::now();
      r.waitedForCpu = WaitedForCpu() - waited;
      r.source = table.LastSource();
      reads.push_back(r);
      ASSERT_EQ(rows->Count(), 1) << "read " << reads.size() << ": only lo is here";
      // Signed 32-bit totals: their differences wrap as the counters do.
      const int64_t in = helper.BytesReceived(), out = helper.BytesSent();
      if (static_cast<uint32_t>(in - lastIn) != static_cast<uint32_t>(expectedIn) ||
          static_cast<uint32_t>(out - lastOut) != static_cast<uint32_t>(expectedOut)) {
        if (++wrongTotals <= 5)
          ADD_FAILURE() << "read " << reads.size() << " (source " << static_cast<int>(r.source)
                        << "): received +" << in - lastIn << ", sent +" << out - lastOut
                        << ", expected +" << expectedIn;
      }
      lastIn = in;
      lastOut = out;
      expectedIn = expectedOut = 0;
      std::this_thread::sleep_until(r.began + 50ms);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other namespace's links could not be made or deleted (status " << status << ")";

    std::vector<Deletion> deletions(kRounds);
    ASSERT_EQ(read(times[0], deletions.data(), sizeof(Deletion) * kRounds),
              static_cast<ssize_t>(sizeof(Deletion) * kRounds));
    close(times[0]);
    // A machine that is short of CPUs lets a read wait its turn for one, which no design
    // avoids: the kernel's work of deleting the links alone can keep a CPU for 100 ms and more
    // on a loaded machine with two. So the bound is on the time a read took less the time it
    // waited for a CPU; the time it waited for the kernel's lock, asleep, counts.
    int during = 0, fromProc = 0, slow = 0;
    double longest = 0, longestWall = 0;
    for (const Read& r : reads) {
      const double wall = std::chrono::duration<double, std::milli>(r.ended - r.began).count();
      const double ms = wall - std::chrono::duration<double, std::milli>(r.waitedForCpu).count();
      longest = std::max(longest, ms);
      longestWall = std::max(longestWall, wall);
      if (ms > 100 && ++slow <= 5)
        ADD_FAILURE() << "a read took " << ms << " ms besides waiting for a CPU (" << wall
                      << " ms in all)";
      fromProc += r.source == LinkTable::Source::ProcNetDev;
      for (const Deletion& d : deletions)
        during += Ns(r.ended) > d.beganNs && Ns(r.began) < d.endedNs;
    }
    std::printf(
        "%zu reads, %d during the deletions, %d from /proc/net/dev; longest %.1f ms besides "
        "waiting for a CPU, %.1f ms in all\n",
        reads.size(), during, fromProc, longest, longestWall);
    for (const Deletion& d : deletions)
      std::printf("deleting %d links took %.0f ms\n", 2 * kPairs,
                  static_cast<double>(d.endedNs - d.beganNs) / 1e6);
    EXPECT_EQ(slow, 0);
    EXPECT_EQ(wrongTotals, 0);
  });
}

}  // namespace
