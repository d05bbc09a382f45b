// One Interfaces read through CIpHelper over the real GetIfTable, beside the bare pair of
// GetIfTable calls (the size, then the table into a buffer kept between calls), in one run.
// Google Benchmark is not packaged for MinGW, so this program times both itself: rounds that
// alternate the two, each round long enough to cover the clock's coarseness, and the median
// round of each, as Google Benchmark's repetitions would report it.
//   build/win32/wine-run.sh build/win32/bench/windows/iftable_wine_bench.exe [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "windows/system/WindowsIfTable.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Body>
double NanosecondsPerCall(Body body, int calls) {
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i) body();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  std::vector<uint8_t> buffer;
  auto barePair = [&] {
    uint32_t size = 0;
    WindowsGetIfTable(nullptr, &size, 0);
    if (buffer.size() < size) buffer.resize(size);
    if (WindowsGetIfTable(buffer.data(), &size, 0) != 0) std::abort();
  };
  CIpHelper ipHelper(WindowsGetIfTable,
                     [](const std::string&, const std::string&) { std::abort(); });
  int32_t rows = 0;
  auto read = [&] { rows = ipHelper.Interfaces()->Count(); };

  // As many calls per round as take about 50 ms.
  read();
  double once = NanosecondsPerCall(barePair, 20);
  int calls = std::max(20, static_cast<int>(50e6 / once));
  std::vector<double> bare, interfaces;
  for (int r = 0; r < rounds; ++r) {
    bare.push_back(NanosecondsPerCall(barePair, calls));
    interfaces.push_back(NanosecondsPerCall(read, calls));
  }
  double b = Median(bare), i = Median(interfaces);
  std::printf("rows %d, %d rounds of %d calls\n", rows, rounds, calls);
  std::printf("%-24s %12.0f ns\n", "BareGetIfTablePair", b);
  std::printf("%-24s %12.0f ns\n", "Interfaces", i);
  std::printf("ratio %.3f (goal: at most 1.5)\n", i / b);
  return 0;
}
