#include <gtest/gtest.h>

#include <cstdlib>

#include "iphelper/CIpHelper.h"
#include "support/LoopbackTraffic.h"
#include "windows/system/WindowsIfTable.h"

namespace {

// Runs in a Wine session started inside a private network namespace (netns.sh), where the
// loopback link is the only one and this test its only traffic.
TEST(WindowsIfTableNamespace, SeesItsOwnLoopbackTraffic) {
  if (!std::getenv("WIREWATCH_PRIVATE_NETNS")) GTEST_SKIP() << "not in a private namespace";
  int32_t messages = 0;
  CIpHelper ipHelper(WindowsGetIfTable,
                     [&](const std::string&, const std::string&) { ++messages; });
  auto before = ipHelper.Interfaces();
  ASSERT_EQ(before->Count(), 1) << "the loopback link alone";
  EXPECT_EQ(before->Item(1)->InterfaceType(), 24);
  int32_t received = ipHelper.BytesReceived(), sent = ipHelper.BytesSent();

  constexpr uint32_t kBytes = 200000;
  ASSERT_TRUE(SendLoopbackTraffic(kBytes));
  auto after = ipHelper.Interfaces();
  ASSERT_EQ(after->Count(), 1);
  // Every datagram carries its IP and UDP headers too: at least the payload, and not twice it.
  int64_t receivedDelta = int64_t{ipHelper.BytesReceived()} - received;
  int64_t sentDelta = int64_t{ipHelper.BytesSent()} - sent;
  EXPECT_GE(receivedDelta, kBytes);
  EXPECT_LT(receivedDelta, 2 * kBytes);
  EXPECT_GE(sentDelta, kBytes);
  EXPECT_LT(sentDelta, 2 * kBytes);
  EXPECT_EQ(after->Item(1)->OctetsReceived() - before->Item(1)->OctetsReceived(), receivedDelta);
  EXPECT_EQ(messages, 0);
}

}  // namespace
