#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "linux/LinuxIfTable.h"
#include "monitor/Main.h"
#include "support/FakeForms.h"
#include "support/LinkRequests.h"
#include "support/LoopbackStream.h"
#include "support/NullPlatform.h"
#include "support/PrivateNetns.h"
#include "support/ProcessFigures.h"
#include "support/RecordingShell.h"
#include "support/RecordingWindowPos.h"

namespace {

using namespace std::chrono_literals;

// Raw Ethernet frames out of one link, which its veth peer receives: traffic over a veth
// within one namespace, which IP between two local addresses would take over lo instead.
class Frames {
 public:
  explicit Frames(const std::string& link)
      : fd_(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)), index_(if_nametoindex(link.c_str())) {
    std::memset(frame_, 0xff, 6);
    const uint8_t source[6] = {0x02, 0, 0, 0, 0, 1};
    std::memcpy(frame_ + 6, source, 6);
    frame_[12] = 0x88;  // the local experimental EtherType: nobody answers it
    frame_[13] = 0xb5;
  }
  ~Frames() { close(fd_); }

  // Sends frames until `bytes` went out or the link is gone; the bytes that went out.
  uint64_t Send(uint64_t bytes) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(index_);
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xff, 6);
    uint64_t sent = 0;
    while (sent < bytes) {
      ssize_t n =
          sendto(fd_, frame_, sizeof frame_, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      if (n <= 0) break;
      sent += static_cast<uint64_t>(n);
    }
    return sent;
  }

 private:
  int fd_;
  unsigned index_;
  uint8_t frame_[1514] = {};
};

int64_t Digits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c == '-' || (c >= '0' && c <= '9')) digits += c;
  return digits.empty() ? 0 : std::stoll(digits);
}

// The program's window and icon on the recording forms run time, over the live interface
// table of this namespace, with its timers run in step with the clock and the window shown.
class LiveMonitor {
 public:
  LiveMonitor() {
    main_ = std::make_unique<Main>(MainPlatform{.forms = forms,
                                                .getIfTable = table_.Function(),
                                                .readCounters = table_.CountersFunction(),
                                                .shellNotifyIcon = shell_.Fn(),
                                                .setWindowPos = windowPos_.Fn(),
                                                .registry = registry_,
                                                .os = os_});
    main_->Run();
    forms.IconMessage(515);
  }

  // Lets `duration` of the clock pass, ticking the timers as it goes.
  void Run(std::chrono::milliseconds duration) {
    for (auto left = duration; left > 0ms; left -= 50ms) {
      std::this_thread::sleep_for(50ms);
      forms.Advance(50);
    }
  }

  // What a caption of the window showed, each time it was written.
  std::vector<int64_t> Shown(const std::string& label) const {
    const std::string prefix = "Caption " + label + "=";
    std::vector<int64_t> out;
    for (const std::string& line : forms.log)
      if (line.starts_with(prefix)) out.push_back(Digits(line.substr(prefix.size())));
    return out;
  }

  FakeForms forms;

 private:
  LinuxIfTable table_;
  RecordingShell shell_{forms.log};
  RecordingWindowPos windowPos_{forms.log};
  std::shared_ptr<EmptyRegistry> registry_ = std::make_shared<EmptyRegistry>();
  EmptyOs os_;
  std::unique_ptr<Main> main_;
};

// Bytes a link's kernel-made traffic may add (IPv6's neighbour discovery on a link that comes
// up): the figures may hold that much more than the frames sent.
constexpr int64_t kSlack = 64 * 1024;

// The figures a graph tick showed, each between 0 and what flowed; their sum no more than what
// flowed; the totals never back.
void ExpectFiguresOfWhatFlowed(const LiveMonitor& m, int64_t flowed, const char* what) {
  for (const char* label : {"lblBPSr", "lblBPSs"}) {
    int64_t sum = 0;
    for (int64_t figure : m.Shown(label)) {
      EXPECT_GE(figure, 0) << label << ", " << what;
      EXPECT_LE(figure, flowed + kSlack) << label << ", " << what;
      sum += figure;
    }
    EXPECT_LE(sum, flowed + kSlack) << label << ", " << what;
  }
  for (const char* label : {"lblRecv", "lblSent"}) {
    const std::vector<int64_t> totals = m.Shown(label);
    for (size_t i = 1; i < totals.size(); ++i)
      EXPECT_GE(totals[i], totals[i - 1]) << label << " fell at tick " << i << ", " << what;
  }
}

void AddPair(const std::string& a, const std::string& b) {
  ASSERT_EQ(Ip("link add " + a + " type veth peer name " + b), 0);
  ASSERT_EQ(Ip("link set " + a + " up"), 0);
  ASSERT_EQ(Ip("link set " + b + " up"), 0);
}

// A link that carried 50 MB is deleted, then made again under the same name: no figure goes
// negative or jumps, and the 50 MB are all in the figures.
TEST(LiveFigures, ALinkThatLeavesAndComesBackShowsOnlyWhatFlowed) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    AddPair("wa", "wb");
    LiveMonitor m;
    m.Run(1300ms);
    int64_t flowed = 0;
    {
      Frames frames("wa");
      for (int i = 0; i < 20; ++i) {
        flowed += static_cast<int64_t>(frames.Send(2500000));
        m.Run(100ms);
      }
    }
    m.Run(1300ms);
    ASSERT_EQ(Ip("link del wa"), 0);
    m.Run(1300ms);
    AddPair("wa", "wb");
    m.Run(600ms);
    flowed += static_cast<int64_t>(Frames("wa").Send(1000000));
    m.Run(1300ms);

    ExpectFiguresOfWhatFlowed(m, flowed, "delete and re-create");
    int64_t received = 0;
    for (int64_t figure : m.Shown("lblBPSr")) received += figure;
    EXPECT_GE(received, 50000000) << "the 50 MB before the link left";
  });
}

// Veth pairs made, used and deleted by the ten, as containers come and go, while another link
// carries traffic: not one figure negative, none more than what flowed.
TEST(LiveFigures, ChurnOfContainerLinksUnderTrafficShowsOnlyWhatFlowed) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    AddPair("wa", "wb");
    LiveMonitor m;
    m.Run(1300ms);
    std::atomic<int64_t> flowed{0}, pairs{0};
    std::atomic<bool> stop{false};
    // Ten pairs come, carry 2 MB each, and go all at once, over and over, as a set of
    // containers starts and stops: the links leave with their bytes counted.
    std::thread churn([&] {
      LinkRequests requests;
      constexpr uint32_t kGroup = 42;
      for (int64_t serial = 0; !stop; ++serial) {
        std::vector<std::string> made;
        for (int i = 0; i < 10; ++i) {
          const std::string a = "ca" + std::to_string(serial) + "x" + std::to_string(i);
          const std::string b = "cb" + std::to_string(serial) + "x" + std::to_string(i);
          if (requests.AddVethPair(a, b, kGroup) != 0) continue;
          requests.SetUp(a);
          requests.SetUp(b);
          made.push_back(a);
        }
        for (const std::string& link : made)
          flowed += static_cast<int64_t>(Frames(link).Send(2000000));
        std::this_thread::sleep_for(700ms);
        requests.DeleteGroup(kGroup);
        pairs += static_cast<int64_t>(made.size());
        std::this_thread::sleep_for(300ms);
      }
    });
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(SecondsFromEnv("WIREWATCH_SOAK_SECONDS", 8));
    Frames steady("wa");
    while (std::chrono::steady_clock::now() < until) {
      flowed += static_cast<int64_t>(steady.Send(20000));
      m.Run(100ms);
    }
    stop = true;
    churn.join();
    m.Run(1300ms);
    std::printf("%lld pairs made and deleted, %lld bytes sent\n",
                static_cast<long long>(pairs.load()), static_cast<long long>(flowed.load()));
    EXPECT_GE(pairs, 40);
    ExpectFiguresOfWhatFlowed(m, flowed, "churn");
  });
}

uint64_t LoCounter(const char* which) {
  std::ifstream in(std::string("/sys/class/net/lo/statistics/") + which);
  uint64_t value = 0;
  in >> value;
  return value;
}

// Gigabytes over loopback, past the counters' 32 bits: the figures add up to exactly what the
// kernel counted, and the totals shown are the kernel's own counters, never falling.
TEST(LiveFigures, GigabytesOverLoopbackAddUpToTheKernelsCounters) {
  InPrivateNetns([] {
    ASSERT_EQ(Ip("link set lo up"), 0);
    LiveMonitor m;
    Frames("lo").Send(1514);  // a previous total of 0 would count as not seen yet
    m.Run(1300ms);
    const size_t firstFigure = m.Shown("lblBPSr").size();
    const uint64_t rxBefore = m.Shown("lblRecv").back();
    {
      LoopbackStream stream(5000000000ull);
      while (!stream.done) m.Run(100ms);
      stream.Join();
    }
    m.Run(1300ms);
    const std::vector<int64_t> figures = m.Shown("lblBPSr");
    int64_t sum = 0;
    for (size_t i = firstFigure; i < figures.size(); ++i) sum += figures[i];
    EXPECT_EQ(static_cast<uint64_t>(m.Shown("lblRecv").back()), LoCounter("rx_bytes"));
    EXPECT_EQ(static_cast<uint64_t>(m.Shown("lblSent").back()), LoCounter("tx_bytes"));
    EXPECT_EQ(static_cast<uint64_t>(sum), LoCounter("rx_bytes") - rxBefore);
    EXPECT_GT(LoCounter("rx_bytes"), 5000000000ull);
    ExpectFiguresOfWhatFlowed(m, INT64_MAX - kSlack, "loopback");
  });
}

}  // namespace
