// The Linux table under the interface-table contract, and what only it promises: the links
// and the counters of /proc/net/dev.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"
#include "support/IfTableContract.h"
#include "support/LoopbackTraffic.h"

namespace {

IfTableTarget Linux() {
  IfTableTarget target;
  target.name = "LinuxIfTable";
  target.make = [] {
    auto table = std::make_shared<LinuxIfTable>();
    return GetIfTableFn([table](uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
      return table->GetIfTable(pIfTable, pdwSize, bOrder);
    });
  };
  target.sendLoopback = SendLoopbackTraffic;
  target.differs.namesAreLinkNames = true;
  target.differs.rowsInIndexOrder = true;
  target.differs.sizesAFilledTable = true;
  target.differs.loopbackAddressSize = 6;
  return target;
}

INSTANTIATE_TEST_SUITE_P(Linux, IfTableContract, ::testing::Values(Linux()), IfTableTargetName);

struct Octets {
  uint32_t in = 0, out = 0;
};

// /proc/net/dev read on its own terms: name -> low 32 bits of the byte counters.
std::map<std::string, Octets> ProcNetDev() {
  std::map<std::string, Octets> links;
  std::ifstream in("/proc/net/dev");
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    std::istringstream fields(line.substr(colon + 1));
    uint64_t v[9];
    for (uint64_t& x : v) fields >> x;
    links[name] = {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[8])};
  }
  return links;
}

// `value` lies between `before` and `after` on a counter that wraps at 2^32.
bool Between(uint32_t before, uint32_t value, uint32_t after) {
  return value - before <= after - before;
}

// Every link of /proc/net/dev has its row, named as there, with the counters read there.
TEST(LiveTable, MatchesProcNetDev) {
  int boxes = 0;
  LinuxIfTable table;
  CIpHelper helper(table.Function(), [&](const std::string&, const std::string&) { ++boxes; });
  auto before = ProcNetDev();
  auto col = helper.Interfaces();
  auto after = ProcNetDev();
  EXPECT_EQ(boxes, 0);

  std::map<std::string, std::shared_ptr<CInterface>> byName;
  for (const auto& r : *col) byName[r->InterfaceName()] = r;
  ASSERT_EQ(byName.size(), before.size());
  for (const auto& [name, b] : before) {
    ASSERT_TRUE(byName.count(name)) << name << " is in /proc/net/dev but not in the table";
    const auto& r = byName[name];
    auto in = static_cast<uint32_t>(r->OctetsReceived());
    auto out = static_cast<uint32_t>(r->OctetsSent());
    EXPECT_TRUE(Between(b.in, in, after[name].in))
        << name << " received " << in << " not within " << b.in << ".." << after[name].in;
    EXPECT_TRUE(Between(b.out, out, after[name].out))
        << name << " sent " << out << " not within " << b.out << ".." << after[name].out;
  }
}

}  // namespace
