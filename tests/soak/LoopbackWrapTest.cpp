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
#include "linux_iftable/PrivateNetns.h"
#include "monitor/TrafficSampler.h"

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

// A TCP connection over 127.0.0.1 that carries `bytes` as fast as it goes, in two threads.
class LoopbackStream {
 public:
  explicit LoopbackStream(uint64_t bytes) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      throw std::runtime_error("no loopback listener");
    receiver_ = std::thread([this] { Receive(); });
    sender_ = std::thread([this, at, bytes] { Send(at, bytes); });
  }
  ~LoopbackStream() {
    Join();
    close(listener_);
  }
  void Join() {
    if (sender_.joinable()) sender_.join();
    if (receiver_.joinable()) receiver_.join();
  }

  std::atomic<uint64_t> received{0};
  std::atomic<bool> done{false};
  std::atomic<int> sendError{0};  // the errno that ended the sending early, or 0

 private:
  void Send(sockaddr_in to, uint64_t bytes) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::vector<char> chunk(1 << 20, 'w');
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) sendError = errno;
    for (uint64_t sent = 0; sendError == 0 && sent < bytes;) {
      ssize_t n = send(s, chunk.data(), std::min<uint64_t>(chunk.size(), bytes - sent), 0);
      if (n <= 0) sendError = n < 0 ? errno : EPIPE;
      sent += n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    close(s);
  }
  void Receive() {
    int s = accept(listener_, nullptr, nullptr);
    std::vector<char> chunk(1 << 20);
    for (ssize_t n; (n = recv(s, chunk.data(), chunk.size(), 0)) > 0;)
      received += static_cast<uint64_t>(n);
    close(s);
    done = true;
  }

  int listener_;
  std::thread sender_, receiver_;
};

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

// The totals as the monitor sees them: 32-bit sums of the table's 32-bit counters, and the
// differences its graph tick takes between them.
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

// More than 4 GiB pass over loopback while the table is read every 100 ms: the 32-bit totals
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
    EXPECT_GE(view.smallestFigure, 0) << "a difference too large for the 32-bit figures";
    EXPECT_EQ(static_cast<uint64_t>(view.received), rxGrowth);
    EXPECT_EQ(static_cast<uint64_t>(view.sent), txGrowth);
  });
}

}  // namespace
