// Start-up costs of the registry: opening the store file, the reads of connection discovery,
// one durable write, a read by names up to the longest, and the network-card mirror over the
// live system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "linux/SqliteRegistry.h"
#include "linux/mirror/NetworkCardMirror.h"
#include "platform/RegistryPaths.h"
#include "registry/hsReg.h"

using namespace Registry;

namespace {

std::string TempStore() {
  // mkdtemp writes the directory's name over the six X's, so this has to be a writable array and
  // not a pointer to a literal. Each call gives a new directory, which the caller removes.
  char pattern[] = "/tmp/wirewatch-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  return std::string(pattern) + "/registry.sqlite3";
}

// Three cards with their connections, as the mirror leaves them.
void FillCards(hsReg& reg) {
  int32_t cards = reg.CreateKey(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards);
  for (int i = 1; i <= 3; ++i) {
    std::string ifname = "eth" + std::to_string(i);
    int32_t card = reg.CreateKey(cards, std::to_string(i));
    // SetValue takes the value before its name, the reverse of what one might expect; both are
    // strings, so swapping them would still compile.
    reg.SetValue(card, ifname, "ServiceName");
    reg.SetValue(card, "Example Gigabit Network Connection", "Description");
    reg.CloseKey(card);
    int32_t connection =
        reg.CreateKey(HKEY_LOCAL_MACHINE,
                      std::string(RegistryPaths::kNetworkClass) + "\\" + ifname + "\\Connection");
    reg.SetValue(connection, "Wired connection " + std::to_string(i), "Name");
    reg.SetValue(connection, "NET\\" + ifname, "PnpInstanceID");
    reg.SetValueLong(connection, 0, "ShowIcon");
    reg.CloseKey(connection);
  }
  reg.CloseKey(cards);
}

void BM_OpenStoreFile(benchmark::State& state) {
  std::string path = TempStore();
  {
    // The inner block lets go of this store and its hsReg before the loop, so that the timed opens
    // meet a file that is filled and no longer in use here.
    auto store = std::make_shared<SqliteRegistry>(path);
    hsReg reg(store);
    FillCards(reg);
  }
  for (auto _ : state) {
    // What was opened is released at the end of each iteration, so the time covers closing as well
    // as opening.
    SqliteRegistry::Opened opened = SqliteRegistry::Open(path);
    benchmark::DoNotOptimize(opened.error);
  }
  // Removes the whole temporary directory, and with it any side files SQLite left next to the
  // store.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_OpenStoreFile)->Unit(benchmark::kMicrosecond);

void BM_DiscoveryReads(benchmark::State& state) {
  std::string path = TempStore();
  auto store = std::make_shared<SqliteRegistry>(path);
  hsReg reg(store);
  FillCards(reg);
  for (auto _ : state) {
    int32_t cards = reg.OpenKey(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards);
    // The names are copied into a list first, so the parent key can be closed before the cards are
    // visited; each card is then opened by its full path. With the three cards of FillCards an
    // iteration makes 7 opens, one enumeration and 15 value reads.
    std::vector<std::string> names = reg.EnumKey(cards);
    reg.CloseKey(cards);
    for (const std::string& name : names) {
      int32_t card =
          reg.OpenKey(HKEY_LOCAL_MACHINE, std::string(RegistryPaths::kNetworkCards) + "\\" + name);
      std::string service = reg.QueryValue(card, "ServiceName");
      benchmark::DoNotOptimize(reg.QueryValue(card, "Description"));
      reg.CloseKey(card);
      // c_str() ends the service name at its first zero byte, so a terminator returned with the
      // value could not land in the middle of the path.
      int32_t connection =
          reg.OpenKey(HKEY_LOCAL_MACHINE, std::string(RegistryPaths::kNetworkClass) + "\\" +
                                              service.c_str() + "\\Connection");
      benchmark::DoNotOptimize(reg.QueryValue(connection, "Name"));
      benchmark::DoNotOptimize(reg.QueryValue(connection, "PnpInstanceID"));
      benchmark::DoNotOptimize(reg.QueryValueLong(connection, "ShowIcon"));
      reg.CloseKey(connection);
    }
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_DiscoveryReads)->Unit(benchmark::kMicrosecond);

void BM_DurableSetValueLong(benchmark::State& state) {
  std::string path = TempStore();
  auto store = std::make_shared<SqliteRegistry>(path);
  hsReg reg(store);
  int32_t key = reg.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench");
  int32_t value = 0;
  // The value grows with each write, so no iteration stores the number that is already there.
  for (auto _ : state) benchmark::DoNotOptimize(reg.SetValueLong(key, ++value, "ShowIcon"));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_DurableSetValueLong)->Unit(benchmark::kMicrosecond);

// One read by a value name of 8 bytes, a key name's longest (255) and a value name's (16383):
// every call folds the name it is given to find it without case.
void BM_QueryValueByNameLength(benchmark::State& state) {
  auto store = std::make_shared<SqliteRegistry>(":memory:");
  hsReg reg(store);
  int32_t key = reg.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench");
  const std::string name(static_cast<size_t>(state.range(0)), 'n');
  reg.SetValueLong(key, 1, name);
  // Stored in small letters and asked for in capitals, the name is found only by a comparison that
  // ignores case.
  const std::string asked(name.size(), 'N');
  for (auto _ : state) benchmark::DoNotOptimize(reg.QueryValueLong(key, asked));
}
BENCHMARK(BM_QueryValueByNameLength)->Arg(8)->Arg(255)->Arg(16383)->Unit(benchmark::kMicrosecond);

void BM_MirrorUpdateUnchanged(benchmark::State& state) {
  std::string path = TempStore();
  SqliteRegistry store(path);
  NetworkCardMirror mirror;
  // The first update fills the empty store outside the timing. The timed ones then find it up to
  // date, as long as the machine's network cards stay the same.
  mirror.Update(store);
  for (auto _ : state) benchmark::DoNotOptimize(mirror.Update(store));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_MirrorUpdateUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
