/*
 * Times the discovery of network connections, which pairs the cards in a registry store with the
 * rows of an interface table. Both benchmarks go through RunDiscovery and differ only in where the
 * table comes from: a scripted one of a chosen size, or the machine's own. Store and Table build
 * their descriptions from the same "Example NIC" text and number, and that is what ties a card to
 * its row, so the two must be changed together.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "discovery/modEnum.h"
#include "linux/LinuxIfTable.h"
#include "linux/SqliteRegistry.h"
#include "platform/RegistryPaths.h"
#include "runtime/RuntimeError.h"
#include "support/FakeLabel.h"
#include "support/IfTableBuilder.h"

namespace {

const std::string kCards = RegistryPaths::kNetworkCards;
const std::string kClass = RegistryPaths::kNetworkClass;

// Only the environment is asked for when no icon needs switching off.
class QuietOs : public OsServices {
 public:
  std::string Environ(const std::string&) const override { return "C:\\WINDOWS"; }
  // No value is returned after Raise here or in the other members that call it, so they depend on
  // Raise never returning.
  int32_t GetAttr(const std::string&) const override { Raise(ErrorNumber::FileNotFound); }
  std::vector<uint8_t> LoadResData(const std::string&, const std::string&) const override {
    Raise(ErrorNumber::ResourceNotFound);
  }
  int32_t OpenBinaryForWrite(const std::string&) override { Raise(ErrorNumber::PermissionDenied); }
  void Put(int32_t, const std::vector<uint8_t>&) override {}
  void Close(int32_t) override {}
  int32_t Shell(const std::string&, int32_t) override { Raise(ErrorNumber::FileNotFound); }
};

void SetString(RegistryApi& api, const std::string& path, const char* name,
               const std::string& value) {
  int32_t h = 0;
  uint32_t disposition = 0;
  api.RegCreateKeyExA(Registry::HKEY_LOCAL_MACHINE, path.c_str(), 0, "", 0,
                      Registry::KEY_ALL_ACCESS, nullptr, &h, &disposition);
  // The size counts the terminating zero, which belongs to REG_SZ data: "eth1" is written as 5
  // bytes.
  api.RegSetValueExA(h, name, 0, Registry::REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                     static_cast<uint32_t>(value.size() + 1));
  api.RegCloseKey(h);
}

// `cards` cards with their connections, each card matching one connected interface.
std::shared_ptr<SqliteRegistry> Store(int cards) {
  // SQLite keeps a database of this name in memory, so no disk access enters the timing.
  auto store = std::make_shared<SqliteRegistry>(":memory:");
  for (int n = 1; n <= cards; ++n) {
    // Card 2, for example, gets the service "eth2" and the description "Example NIC 2", and its
    // connection lies under the class key in eth2\Connection.
    std::string card = kCards + "\\" + std::to_string(n);
    std::string service = "eth" + std::to_string(n);
    SetString(*store, card, "ServiceName", service);
    SetString(*store, card, "Description", "Example NIC " + std::to_string(n));
    SetString(*store, kClass + "\\" + service + "\\Connection", "Name", "Connection " + service);
    SetString(*store, kClass + "\\" + service + "\\Connection", "PnpInstanceID", "NET\\" + service);
  }
  return store;
}

ScriptedIfTable Table(int interfaces) {
  std::vector<IfRow> rows(static_cast<size_t>(interfaces));
  for (int i = 0; i < interfaces; ++i) {
    rows[i].index = static_cast<uint32_t>(i + 1);
    // The letters repeat after 26 rows: rows 0 and 26 are both "ifa". Only the index and the
    // description tell the rows of a large table apart.
    rows[i].name = u"if" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    rows[i].descr = "Example NIC " + std::to_string(i + 1) + " - Miniport";
    rows[i].speed = 100000000;
  }
  ScriptedIfTable table;
  table.table = IfTableBuilder::Build(rows);
  return table;
}

void RunDiscovery(benchmark::State& state, GetIfTableFn getIfTable, int cards) {
  auto store = Store(cards);
  QuietOs os;
  // The store and the module serve all iterations, whereas the helper and the label are made anew
  // in each, so their construction is part of the time.
  modEnum module(store, os, nullptr);
  for (auto _ : state) {
    CIpHelper IpHelper(getIfTable, [](const std::string&, const std::string&) {});
    FakeLabel lblType;
    module.EnumNetworkConnections(IpHelper, lblType);
    benchmark::DoNotOptimize(lblType.caption);
  }
}

// Start-up cost of discovery: cards × interfaces of a scripted table.
void BM_Discovery(benchmark::State& state) {
  ScriptedIfTable table = Table(static_cast<int>(state.range(1)));
  // The lambda holds the table by reference, which is enough because RunDiscovery returns before
  // the table goes out of scope.
  RunDiscovery(
      state, [&](uint8_t* p, uint32_t* s, int32_t o) { return table(p, s, o); },
      static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Discovery)
    ->ArgNames({"cards", "interfaces"})
    ->Args({2, 5})
    ->Args({4, 201})
    ->Unit(benchmark::kMicrosecond);

// The same over this machine's live interface table.
void BM_DiscoveryLiveTable(benchmark::State& state) {
  // Only the interfaces are live; the cards are still the invented ones from Store.
  LinuxIfTable table;
  RunDiscovery(state, table.Function(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DiscoveryLiveTable)->ArgName("cards")->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
