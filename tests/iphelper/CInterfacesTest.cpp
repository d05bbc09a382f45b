/*
 * Checks the record CInterface and the collection CInterfaces, which holds records by shared
 * pointer and finds them by positions that start at 1. Add puts a record at the end, Remove closes
 * the gap it leaves, and iteration follows the positions. Failures are compared as error numbers
 * through ErrorOf, where 0 means that the call went through.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "iphelper/CInterfaces.h"
#include "support/ErrorOf.h"

namespace {

constexpr int32_t kInvalidArgument = 5;

TEST(CInterface, NewRecordIsEmpty) {
  CInterface r;
  // Each value is paired with its name so that a failure tells which field did not start at 0.
  const std::vector<std::pair<const char*, int32_t>> numbers = {
      {"OutputQueueLength", r.OutputQueueLength()},
      {"OutgoingErrors", r.OutgoingErrors()},
      {"DiscardedOutgoingPackets", r.DiscardedOutgoingPackets()},
      {"NonunicastPacketsSent", r.NonunicastPacketsSent()},
      {"UnicastPacketsSent", r.UnicastPacketsSent()},
      {"OctetsSent", r.OctetsSent()},
      {"UnknownProtocolPackets", r.UnknownProtocolPackets()},
      {"IncomingErrors", r.IncomingErrors()},
      {"DiscardedIncomingPackets", r.DiscardedIncomingPackets()},
      {"NonunicastPacketsReceived", r.NonunicastPacketsReceived()},
      {"MaximumTransmissionUnit", r.MaximumTransmissionUnit()},
      {"UnicastPacketsReceived", r.UnicastPacketsReceived()},
      {"OctetsReceived", r.OctetsReceived()},
      {"OperationalStatus", r.OperationalStatus()},
      {"AdminStatus", r.AdminStatus()},
      {"Speed", r.Speed()},
      {"InterfaceType", r.InterfaceType()},
      {"InterfaceIndex", r.InterfaceIndex()},
  };
  for (const auto& [name, value] : numbers) EXPECT_EQ(value, 0) << name;
  EXPECT_EQ(r.LastChange(), 0.0);
  EXPECT_EQ(r.InterfaceDescription(), "");
  EXPECT_EQ(r.AdapterAddress(), "");
  EXPECT_EQ(r.InterfaceName(), "");
}

// A collection of `n` records whose OctetsReceived are 1, 2, ... n, appended through Add.
class Filled : public ::testing::Test {
 protected:
  // The number in each record equals the position it was added at, so it still identifies the
  // record after a removal has shifted the positions.
  CInterfaces Make(int n) {
    CInterfaces col;
    for (int i = 1; i <= n; ++i) {
      auto r = std::make_shared<CInterface>();
      r->OctetsReceived(i);
      col.Add(r);
    }
    return col;
  }
};

TEST_F(Filled, AddAppendsTheSameRecordAndEmptiesTheHandle) {
  CInterfaces col = Make(2);
  auto handle = std::make_shared<CInterface>();
  // The plain pointer is taken before Add empties the handle. Comparing it afterwards shows that
  // the collection holds this very record and not a copy.
  CInterface* record = handle.get();
  auto returned = col.Add(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(returned.get(), record);
  EXPECT_EQ(col.Count(), 3);
  EXPECT_EQ(col.Item(col.Count()).get(), record);
}

TEST_F(Filled, PositionsOutsideOneToCountAndEveryKeyFail) {
  // Position 1 is valid with three rows and fails with none: the upper limit is the current count,
  // and 0 is never a position.
  struct Case {
    int rows;
    int32_t position;
    int32_t error;
  } cases[] = {{0, 1, kInvalidArgument},
               {0, 0, kInvalidArgument},
               {3, 0, kInvalidArgument},
               {3, 4, kInvalidArgument},
               {3, -1, kInvalidArgument},
               {3, 1, 0},
               {3, 3, 0}};
  for (const Case& c : cases) {
    CInterfaces col = Make(c.rows);
    EXPECT_EQ(ErrorOf([&] { col.Item(c.position); }), c.error)
        << c.rows << " rows, position " << c.position;
    if (c.error == 0) {
      EXPECT_EQ(col.Item(c.position)->OctetsReceived(), c.position);
    }
  }
  CInterfaces three = Make(3);
  // A text is treated as a key even when it looks like a position: "1" fails although record 1
  // exists.
  for (std::string key : {"", "1", "eth0"}) {
    EXPECT_EQ(ErrorOf([&] { three.Item(key); }), kInvalidArgument) << key;
    EXPECT_EQ(ErrorOf([&] { three.Remove(key); }), kInvalidArgument) << key;
  }
  EXPECT_EQ(ErrorOf([&] { three.Remove(4); }), kInvalidArgument);
  // The failed removals left the collection as it was.
  EXPECT_EQ(three.Count(), 3);
}

TEST_F(Filled, RemoveMovesTheLaterRecordsDown) {
  CInterfaces col = Make(3);
  col.Remove(1);
  ASSERT_EQ(col.Count(), 2);
  // The record numbered 2 has moved from position 2 to position 1, so a position kept from before
  // a removal may name another record.
  EXPECT_EQ(col.Item(1)->OctetsReceived(), 2);
  EXPECT_EQ(col.Item(2)->OctetsReceived(), 3);
}

TEST_F(Filled, IterationIsInPositionOrder) {
  CInterfaces col = Make(3);
  std::vector<int32_t> seen;
  for (const auto& r : col) seen.push_back(r->OctetsReceived());
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Filled, RecordOutlivesItsCollection) {
  std::shared_ptr<CInterface> kept;
  {
    // The collection is destroyed at the end of this block. The record lives on because `kept`
    // shares its ownership.
    auto col = std::make_shared<CInterfaces>(Make(2));
    kept = col->Item(2);
  }
  EXPECT_EQ(kept->OctetsReceived(), 2);
}

}  // namespace
