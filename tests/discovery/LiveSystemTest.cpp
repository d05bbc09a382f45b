#include <fstream>

#include "linux/LinuxIfTable.h"
#include "linux/mirror/NetworkCardMirror.h"
#include "support/DiscoveryFixture.h"

namespace discovery_test {
namespace {

bool IsUp(const std::string& ifname) {
  std::ifstream in("/sys/class/net/" + ifname + "/operstate");
  std::string state;
  std::getline(in, state);
  return state == "up";
}

// This machine's cards, mirrored into a fresh store and matched against its live table.
TEST_F(DiscoveryTest, MirroredCardsOfThisMachineNameTheConnection) {
  NetworkCardMirror mirror;
  ASSERT_EQ(mirror.Update(*store), 0);
  modEnum live(store, os, nullptr);
  LinuxIfTable liveTable;
  CIpHelper IpHelper(liveTable.Function(), [](const std::string&, const std::string&) {});
  live.EnumNetworkConnections(IpHelper, lblType);

  std::string name = lblType.caption.substr(0, lblType.caption.find('\n'));
  std::vector<std::string> names;
  bool anyUp = false;
  for (const std::string& ifname : mirror.Interfaces()) {
    names.push_back(mirror.ConnectionName(ifname));
    anyUp = anyUp || IsUp(ifname);
  }
  if (anyUp)
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << lblType.caption;
  else
    EXPECT_EQ(name, "Local Area Network") << lblType.caption;
  EXPECT_EQ(os.shells, std::vector<std::string>{});  // a fresh store has no icon switched on
}

}  // namespace
}  // namespace discovery_test
