#include <gtest/gtest.h>

#include <cstdlib>

#include "iphelper/CIpHelper.h"
#include "support/LoopbackTraffic.h"
#include "windows/system/WindowsIfTable.h"

namespace {

// Runs in a Wine session started inside a private network namespace (netns.sh), where the
// loopback link is the only one and this test its only traffic. The core counts it from the
// 32-bit table alone, and from GetIfTable2's 64-bit counters as the program does.
TEST(WindowsIfTableNamespace, SeesItsOwnLoopbackTraffic) {
  if (!std::getenv("WIREWATCH_PRIVATE_NETNS")) GTEST_SKIP() << "not in a private namespace";
  for (ReadIfCountersFn counters : {ReadIfCountersFn{}, ReadIfCountersFn{WindowsReadIfCounters}}) {
    const char* source = counters ? "GetIfTable2" : "GetIfTable";
    int32_t messages = 0;
    CIpHelper ipHelper(WindowsGetIfTable, counters,
                       [&](const std::string&, const std::string&) { ++messages; });
    auto before = ipHelper.Interfaces();
    ASSERT_EQ(before->Count(), 1) << "the loopback link alone";
    EXPECT_EQ(before->Item(1)->InterfaceType(), 24);
    const uint64_t received = ipHelper.BytesReceived(), sent = ipHelper.BytesSent();

    constexpr uint32_t kBytes = 200000;
    ASSERT_TRUE(SendLoopbackTraffic(kBytes));
    ipHelper.ReadCounters();
    // Every datagram carries its IP and UDP headers too: at least the payload, and not twice it.
    const uint64_t receivedDelta = ipHelper.BytesReceived() - received;
    const uint64_t sentDelta = ipHelper.BytesSent() - sent;
    EXPECT_GE(receivedDelta, kBytes) << source;
    EXPECT_LT(receivedDelta, 2 * kBytes) << source;
    EXPECT_GE(sentDelta, kBytes) << source;
    EXPECT_LT(sentDelta, 2 * kBytes) << source;
    auto after = ipHelper.Interfaces();
    ASSERT_EQ(after->Count(), 1);
    EXPECT_EQ(static_cast<uint32_t>(after->Item(1)->OctetsReceived()) -
                  static_cast<uint32_t>(before->Item(1)->OctetsReceived()),
              ipHelper.BytesReceived() - received)
        << source << ": the table's own counter grew by as much";
    EXPECT_EQ(messages, 0) << source;
  }
}

}  // namespace
