#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"
#include "monitor/TrafficSampler.h"
#include "support/LoopbackStream.h"
#include "support/PrivateNetns.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t k4GiB = uint64_t{1} << 32;

// The kernel's own 64-bit count, from sysfs.
uint64_t LoCounter(const char* which) {
  std::ifstream in(std::string("/sys/class/net/lo/statistics/") + which);
  uint64_t value = 0;
  in >> value;
  return value;
}

// One datagram to 127.0.0.1, so that the totals are not 0: the graph tick takes a previous
// total of 0 for "not seen yet".
void Prime() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(s);
}

// The totals as the monitor counts them from the table's 32-bit counters, and the differences
// its graph tick takes between them.
struct MonitorView {
  LinuxIfTable table;
  CIpHelper helper{table.Function(), [this](const std::string&, const std::string&) { ++boxes; }};
  TrafficSampler sampler;
  int boxes = 0;
  int64_t reads = 0;
  int64_t received = 0, sent = 0;  // the shown figures, added up
  int64_t smallestFigure = INT64_MAX;

  void Sample() {
    helper.Interfaces();
    ++reads;
    sampler.Compare(helper.BytesSent(), helper.BytesReceived());
    // The figures lblBPSr and lblBPSs show.
    const int64_t r = -int64_t{sampler.ReceivedDelta()}, s = -int64_t{sampler.SentDelta()};
    received += r;
    sent += s;
    smallestFigure = std::min({smallestFigure, r, s});
  }
};

// More than 4 GiB pass over loopback while the table is read every 100 ms: its 32-bit counters
// wrap at least once, and the differences shown add up to what the kernel counted in 64 bits.
TEST(LoopbackWrap, ShownDifferencesAddUpToTheKernelsCountersAcrossTheWrap) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    Prime();
    MonitorView view;
    view.Sample();
    const uint64_t rxBefore = LoCounter("rx_bytes"), txBefore = LoCounter("tx_bytes");
    auto started = std::chrono::steady_clock::now();
    {
      LoopbackStream stream(k4GiB + k4GiB / 16);
      while (!stream.done) {
        std::this_thread::sleep_for(100ms);
        view.Sample();
      }
      stream.Join();
      EXPECT_EQ(stream.received, k4GiB + k4GiB / 16)
          << "the stream broke off: " << std::strerror(stream.sendError);
    }
    std::this_thread::sleep_for(100ms);  // the last acknowledgements
    view.Sample();
    const uint64_t rxGrowth = LoCounter("rx_bytes") - rxBefore;
    const uint64_t txGrowth = LoCounter("tx_bytes") - txBefore;
    std::printf("%llu bytes over lo in %.1f s, %lld reads\n",
                static_cast<unsigned long long>(rxGrowth),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                static_cast<long long>(view.reads));

    ASSERT_GT(rxGrowth, k4GiB) << "the totals never wrapped";
    EXPECT_EQ(view.boxes, 0);
    EXPECT_GE(view.smallestFigure, 0) << "a negative difference";
    EXPECT_EQ(static_cast<uint64_t>(view.received), rxGrowth);
    EXPECT_EQ(static_cast<uint64_t>(view.sent), txGrowth);
  });
}

}  // namespace
