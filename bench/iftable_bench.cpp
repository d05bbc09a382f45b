// One read of the interface table through CIpHelper, and one read of the counters alone (the
// tick's), against a bare RTM_GETSTATS dump, at 4, 201 and 1001 interfaces. The process moves
// itself into a network namespace of its own (with a sysfs that shows it) and makes its interfaces
// there with veth pairs; they end with it.
//
// Then the latency of the same two while another namespace deletes 1200 links in one request,
// which holds the kernel's link lock: its median, 90th and 99th percentile and maximum over the
// reads that overlapped a deletion, in milliseconds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"

namespace {

constexpr int kSizes[] = {4, 201, 1001};

// The table every case reads, as the program keeps one: made by main().
LinuxIfTable* table = nullptr;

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
  static CIpHelper helper(table->Function(), [](const std::string& prompt, const std::string&) {
    std::fprintf(stderr, "%s\n", prompt.c_str());
  });
  // The first read after the links changed learns them again; the steady state is measured.
  if (helper.Interfaces()->Count() != interfaces)
    state.SkipWithError("the table does not show every interface");
  for (auto _ : state) benchmark::DoNotOptimize(helper.Interfaces()->Count());
}

// The tick's read: every link's counters, without the table's rows.
void BM_CountersRead(benchmark::State& state) {
  const auto interfaces = static_cast<size_t>(state.range(0));
  Layout(static_cast<int>(interfaces));
  IfCounterTable counters;
  if (table->ReadCounters(counters) != 0 || counters.rows.size() != interfaces)
    state.SkipWithError("the counters read does not show every interface");
  for (auto _ : state) benchmark::DoNotOptimize(table->ReadCounters(counters));
}

// The platform call alone (size call and fill call), to tell its share of a read.
void BM_PlatformCall(benchmark::State& state) {
  const int interfaces = static_cast<int>(state.range(0));
  Layout(interfaces);
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    uint32_t size = 0;
    table->GetIfTable(nullptr, &size, 0);
    buffer.resize(size);
    benchmark::DoNotOptimize(table->GetIfTable(buffer.data(), &size, 0));
  }
}

// A process in a network namespace of its own that, on request, makes kStallPairs veth pairs,
// all up, and deletes them in one request, telling when the deletion began and ended. Made
// before this process has any thread, as it runs `ip`.
class Staller {
 public:
  static constexpr int kStallPairs = 600;
  struct Deletion {
    int64_t beganNs, endedNs;
  };

  Staller() {
    int ask[2], answer[2];
    if (pipe(ask) != 0 || pipe(answer) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      close(ask[1]);
      close(answer[0]);
      Serve(ask[0], answer[1]);
    }
    close(ask[0]);
    close(answer[1]);
    ask_ = ask[1];
    answer_ = answer[0];
  }
  ~Staller() {
    close(ask_);
    waitpid(pid_, nullptr, 0);
  }

  // Makes the links and returns once they are there; the deletion follows at once.
  void Start() {
    char c = 'r';
    if (write(ask_, &c, 1) != 1 || read(answer_, &c, 1) != 1) std::exit(1);
  }
  // The times of the deletion once it is over.
  std::optional<Deletion> Done() {
    pollfd p{answer_, POLLIN, 0};
    Deletion d{};
    if (poll(&p, 1, 0) != 1 || read(answer_, &d, sizeof d) != sizeof d) return std::nullopt;
    return d;
  }

  static int64_t Ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  [[noreturn]] static void Serve(int ask, int answer) {
    if (unshare(CLONE_NEWNET) != 0) _exit(1);
    std::string make, up;
    for (int i = 0; i < kStallPairs; ++i) {
      std::string n = std::to_string(i);
      make += "link add s" + n + "a group 9 up type veth peer name s" + n + "b group 9\n";
      up += "link set s" + n + "b up\n";
    }
    for (char c; read(ask, &c, 1) == 1;) {
      if (!IpBatch(make + up)) _exit(1);
      if (write(answer, &c, 1) != 1) _exit(1);
      Deletion d{Ns(), 0};
      if (!IpBatch("link del group 9\n")) _exit(1);
      d.endedNs = Ns();
      if (write(answer, &d, sizeof d) != sizeof d) _exit(1);
    }
    _exit(0);
  }

  pid_t pid_;
  int ask_, answer_;
};

Staller* staller = nullptr;

// Reads (range 0: 0 through CIpHelper, 1 the bare dump) every millisecond from the start of
// each deletion to its end; one iteration per deletion.
void BM_ReadDuringStall(benchmark::State& state) {
  Layout(4);
  static CIpHelper helper(table->Function(), [](const std::string&, const std::string&) {});
  BareStatsDump dump;
  auto readOnce = [&] {
    if (state.range(0) == 0)
      benchmark::DoNotOptimize(helper.Interfaces()->Count());
    else
      benchmark::DoNotOptimize(dump.Run());
  };
  readOnce();
  std::vector<double> during;
  for (auto _ : state) {
    std::vector<std::pair<int64_t, int64_t>> reads;
    staller->Start();
    std::optional<Staller::Deletion> d;
    while (!(d = staller->Done())) {
      int64_t began = Staller::Ns();
      readOnce();
      reads.emplace_back(began, Staller::Ns());
      usleep(1000);
    }
    for (auto [began, ended] : reads)
      if (ended > d->beganNs && began < d->endedNs)
        during.push_back(static_cast<double>(ended - began) / 1e6);
    state.SetIterationTime(static_cast<double>(d->endedNs - d->beganNs) / 1e9);
  }
  if (during.empty()) return state.SkipWithError("no read overlapped a deletion");
  std::sort(during.begin(), during.end());
  auto at = [&](double q) {
    return during[static_cast<size_t>(q * static_cast<double>(during.size() - 1))];
  };
  state.counters["reads"] = static_cast<double>(during.size());
  state.counters["p50_ms"] = at(0.5);
  state.counters["p90_ms"] = at(0.9);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = during.back();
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
    std::printf("\n%12s %16s %16s %8s %16s %8s\n", "interfaces", "bare dump (us)", "read (us)",
                "ratio", "counters (us)", "ratio");
    for (int n : kSizes) {
      std::string suffix = "/" + std::to_string(n) + "/real_time";
      auto bare = times_.find("BM_BareStatsDump" + suffix);
      auto read = times_.find("BM_InterfacesRead" + suffix);
      auto counters = times_.find("BM_CountersRead" + suffix);
      if (bare == times_.end() || read == times_.end() || counters == times_.end()) continue;
      std::printf("%12d %16.1f %16.1f %8.2f %16.1f %8.2f\n", n, bare->second, read->second,
                  read->second / bare->second, counters->second, counters->second / bare->second);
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
  Staller stalls;
  staller = &stalls;
  LinuxIfTable liveTable;  // its thread after the staller's fork
  table = &liveTable;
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
    benchmark::RegisterBenchmark("BM_CountersRead", BM_CountersRead)
        ->Arg(n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PlatformCall", BM_PlatformCall)
        ->Arg(n)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_ReadDuringStall", BM_ReadDuringStall)
      ->ArgName("bare")
      ->DenseRange(0, 1)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
