// One read of the interface table through CIpHelper against a bare RTM_GETSTATS dump, at 4, 201
// and 1001 interfaces. The process moves itself into a network namespace of its own (with a
// sysfs that shows it) and makes its interfaces there with veth pairs; they end with it.
#include <benchmark/benchmark.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"

namespace {

constexpr int kSizes[] = {4, 201, 1001};

bool EnterPrivateNamespace() {
  return unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
}

int InterfaceCount() {
  int n = 0;
  if (struct if_nameindex* all = if_nameindex()) {
    for (auto* i = all; i->if_index != 0; ++i) ++n;
    if_freenameindex(all);
  }
  return n;
}

bool IpBatch(const std::string& commands) {
  FILE* ip = popen("ip -force -batch -", "w");
  if (!ip) return false;
  std::fputs(commands.c_str(), ip);
  return pclose(ip) == 0;
}

// Loopback, then veth pairs, and one ifb where the count is even.
void Layout(int interfaces) {
  static int current = 1;
  if (current == interfaces) return;
  std::string commands;
  if (current > 1) {
    for (int i = 0; i < (current - 1) / 2; ++i)
      commands += "link del ww" + std::to_string(i) + "a\n";
    if ((current - 1) % 2) commands += "link del wwifb\n";
  }
  for (int i = 0; i < (interfaces - 1) / 2; ++i) {
    std::string n = std::to_string(i);
    commands += "link add ww" + n + "a type veth peer name ww" + n + "b\n";
  }
  if ((interfaces - 1) % 2) commands += "link add wwifb type ifb\n";
  if (!IpBatch(commands) || InterfaceCount() != interfaces) {
    std::fprintf(stderr, "could not make %d interfaces (have %d)\n", interfaces, InterfaceCount());
    std::exit(1);
  }
  current = interfaces;
}

// The kernel's own cost: one RTM_GETSTATS dump of the 64-bit link statistics, read to its end.
class BareStatsDump {
 public:
  BareStatsDump() : buffer_(64 * 1024 / sizeof(uint64_t)) {
    fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
  }
  ~BareStatsDump() { close(fd_); }

  int Run() {
    struct {
      nlmsghdr header;
      if_stats_msg stats;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETSTATS;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++seq_;
    request.stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    if (send(fd_, &request, sizeof request, 0) < 0) return -1;
    int links = 0;
    for (;;) {
      long n = recv(fd_, buffer_.data(), buffer_.size() * sizeof(uint64_t), 0);
      if (n <= 0) return -1;
      auto* h = reinterpret_cast<nlmsghdr*>(buffer_.data());
      for (int left = static_cast<int>(n); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_DONE) return links;
        if (h->nlmsg_type == NLMSG_ERROR) return -1;
        ++links;
      }
    }
  }

 private:
  int fd_;
  uint32_t seq_ = 0;
  std::vector<uint64_t> buffer_;
};

void BM_BareStatsDump(benchmark::State& state) {
  const int interfaces = static_cast<int>(state.range(0));
  Layout(interfaces);
  BareStatsDump dump;
  if (dump.Run() != interfaces) state.SkipWithError("the dump does not see every interface");
  for (auto _ : state) benchmark::DoNotOptimize(dump.Run());
}

void BM_InterfacesRead(benchmark::State& state) {
  const int interfaces = static_cast<int>(state.range(0));
  Layout(interfaces);
  static CIpHelper helper(LinuxGetIfTable, [](const std::string& prompt, const std::string&) {
    std::fprintf(stderr, "%s\n", prompt.c_str());
  });
  // The first read after the links changed learns them again; the steady state is measured.
  if (helper.Interfaces()->Count() != interfaces)
    state.SkipWithError("the table does not show every interface");
  for (auto _ : state) benchmark::DoNotOptimize(helper.Interfaces()->Count());
}

// The platform call alone (size call and fill call), to tell its share of a read.
void BM_PlatformCall(benchmark::State& state) {
  const int interfaces = static_cast<int>(state.range(0));
  Layout(interfaces);
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    uint32_t size = 0;
    LinuxGetIfTable(nullptr, &size, 0);
    buffer.resize(size);
    benchmark::DoNotOptimize(LinuxGetIfTable(buffer.data(), &size, 0));
  }
}

// The console output, plus the per-iteration times kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    std::printf("\n%12s %16s %16s %8s\n", "interfaces", "bare dump (us)", "read (us)", "ratio");
    for (int n : kSizes) {
      std::string suffix = "/" + std::to_string(n) + "/real_time";
      auto bare = times_.find("BM_BareStatsDump" + suffix);
      auto read = times_.find("BM_InterfacesRead" + suffix);
      if (bare == times_.end() || read == times_.end()) continue;
      std::printf("%12d %16.1f %16.1f %8.2f\n", n, bare->second, read->second,
                  read->second / bare->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!EnterPrivateNamespace()) {
    std::fprintf(stderr, "needs root: a private network namespace could not be made\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Both at one size before the next size, so that each pair sees the same links.
  for (int n : kSizes) {
    benchmark::RegisterBenchmark("BM_BareStatsDump", BM_BareStatsDump)
        ->Arg(n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InterfacesRead", BM_InterfacesRead)
        ->Arg(n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlatformCall", BM_PlatformCall)
        ->Arg(n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
