/*
 * Checks CIpHelper against a scripted platform: how it turns the raw interface table into records,
 * and what becomes of its byte totals and its message box when a read succeeds, fails or is cut
 * short. A test fills the table, makes a helper and calls Interfaces, which asks the platform
 * first for the size and then for the rows. A second fixture adds a separate counter read, from
 * which the totals then come. The helper calls back into the fixture, so it must not outlive it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "runtime/Uptime.h"
#include "support/IfTableBuilder.h"
#include "support/OleDate.h"

namespace {

using namespace IfTable;

struct Box {
  std::string prompt, title;
};

// A CIpHelper over a scripted table, recording the message boxes it opens.
class Reader : public ::testing::Test {
 protected:
  // The callbacks look at platform_ when they are called, so a test can change the script after
  // making the helper and the next read sees it. whileBoxOpen runs inside the message box
  // callback, once the box is recorded, so a test can read again while the box counts as open.
  CIpHelper Make(std::function<void()> whileBoxOpen = {}) {
    return CIpHelper([this](uint8_t* p, uint32_t* s, int32_t o) { return platform_(p, s, o); },
                     [this, whileBoxOpen](const std::string& prompt, const std::string& title) {
                       boxes_.push_back({prompt, title});
                       if (whileBoxOpen) whileBoxOpen();
                     });
  }
  // By default the header's count matches the rows. claimedCount is 64 bits wide so that -1, the
  // default, differs from 0xFFFFFFFF, which a test uses to write a negative count.
  void Rows(const std::vector<IfRow>& rows, int64_t claimedCount = -1) {
    platform_.table = IfTableBuilder::Build(rows, claimedCount);
  }

  // Its calls member counts size calls and row calls together, so a full read adds 2 and one that
  // stops at the size call adds 1.
  ScriptedIfTable platform_;
  std::vector<Box> boxes_;
};

// An empty collection, and the totals where they were: a failed read counts nothing, and
// takes nothing away.
void ExpectEmptyRead(CIpHelper& helper, const std::shared_ptr<CInterfaces>& col,
                     const std::string& context, uint64_t received = 0, uint64_t sent = 0) {
  // A failed ASSERT leaves only this function. The read was done before entry, as the argument, so
  // the totals below are those after it.
  ASSERT_NE(col, nullptr) << context;
  EXPECT_EQ(col->Count(), 0) << context;
  EXPECT_EQ(helper.BytesReceived(), received) << context;
  EXPECT_EQ(helper.BytesSent(), sent) << context;
}

TEST_F(Reader, TotalsAreZeroBeforeTheFirstReadAndForZeroRows) {
  Rows({});
  CIpHelper helper = Make();
  EXPECT_EQ(helper.BytesReceived(), 0);
  EXPECT_EQ(helper.BytesSent(), 0);
  ExpectEmptyRead(helper, helper.Interfaces(), "zero rows");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(platform_.calls, 2);
}

TEST_F(Reader, RowBecomesARecordFieldByField) {
  IfRow row;
  row.name = u"Ethernet \u00e4\u20ac";
  row.index = 7;
  row.type = IF_TYPE_IEEE80211;
  row.mtu = 1492;
  row.speed = 54000000;
  row.physAddr = {0x00, 0x0C, 0x29, 0x0A, 0x1B, 0xFF};
  row.adminStatus = MIB_IF_ADMIN_STATUS_DOWN;
  row.operStatus = MIB_IF_OPER_STATUS_CONNECTED;
  row.inOctets = 1000;
  row.outOctets = 2000;
  // Values 11 to 20 in table order, five incoming fields before the outgoing ones. No two numbers
  // compared below are alike, so swapped fields would show.
  for (uint32_t i = 0; i < 10; ++i) row.counters[i] = 11 + i;
  row.descr = "Intel(R) PRO/1000";
  Rows({row});
  CIpHelper helper = Make();
  auto col = helper.Interfaces();
  ASSERT_EQ(col->Count(), 1);
  auto r = col->Item(1);
  EXPECT_EQ(r->InterfaceName(), "Ethernet \u00e4\u20ac");
  EXPECT_EQ(r->InterfaceDescription(), "Intel(R) PRO/1000");
  EXPECT_EQ(r->AdapterAddress(), "00-0C-29-0A-1B-FF");
  const std::vector<std::pair<const char*, std::pair<int32_t, int32_t>>> numbers = {
      {"InterfaceIndex", {r->InterfaceIndex(), 7}},
      {"InterfaceType", {r->InterfaceType(), 71}},
      {"MaximumTransmissionUnit", {r->MaximumTransmissionUnit(), 1492}},
      {"Speed", {r->Speed(), 54000000}},
      {"AdminStatus", {r->AdminStatus(), 2}},
      {"OperationalStatus", {r->OperationalStatus(), 4}},
      {"OctetsReceived", {r->OctetsReceived(), 1000}},
      {"UnicastPacketsReceived", {r->UnicastPacketsReceived(), 11}},
      {"NonunicastPacketsReceived", {r->NonunicastPacketsReceived(), 12}},
      {"DiscardedIncomingPackets", {r->DiscardedIncomingPackets(), 13}},
      {"IncomingErrors", {r->IncomingErrors(), 14}},
      {"UnknownProtocolPackets", {r->UnknownProtocolPackets(), 15}},
      {"OctetsSent", {r->OctetsSent(), 2000}},
      {"UnicastPacketsSent", {r->UnicastPacketsSent(), 16}},
      {"NonunicastPacketsSent", {r->NonunicastPacketsSent(), 17}},
      {"DiscardedOutgoingPackets", {r->DiscardedOutgoingPackets(), 18}},
      {"OutgoingErrors", {r->OutgoingErrors(), 19}},
      {"OutputQueueLength", {r->OutputQueueLength(), 20}},
  };
  for (const auto& [name, got] : numbers) EXPECT_EQ(got.first, got.second) << name;
}

TEST_F(Reader, AddressDescriptionAndNameConversions) {
  // The field's 256 bytes in full: the length decides where a description ends, not its first NUL,
  // so the padding is part of the text.
  const std::string all256 = "Realtek" + std::string(256 - 7, '\0');
  struct Case {
    const char* what;
    std::vector<uint8_t> physAddr;
    // Here and in descrLen, -1 stands for the length of the contents. The address length is read
    // as signed, so 0x80000000 gives no octets, while 20 is cut to the field's 8. The description
    // length is read as unsigned, so 0xFFFFFFFF is cut to 256.
    int64_t physAddrLen;
    std::string descr;
    int64_t descrLen;
    std::u16string name;
    std::string address, description, interfaceName;
  } cases[] = {
      {"no octets", {}, -1, "Realtek", -1, u"eth0", "", "Realtek", "eth0"},
      {"negative address length", {1, 2}, 0x80000000, "Realtek", -1, u"", "", "Realtek", ""},
      {"address length above 8",
       {1, 2, 3, 4, 5, 6, 7, 0xAB},
       20,
       "",
       -1,
       u"",
       "01-02-03-04-05-06-07-AB",
       "",
       ""},
      {"description length 0", {0xFF}, -1, "Realtek", 0, u"", "FF", "", ""},
      {"description counts its NUL",
       {},
       -1,
       "Realtek",
       8,
       u"",
       "",
       std::string("Realtek\0", 8),
       ""},
      {"description length beyond the field", {}, -1, "Realtek", 0xFFFFFFFF, u"", "", all256, ""},
      {"name fills the field",
       {},
       -1,
       "",
       -1,
       std::u16string(300, u'n'),
       "",
       "",
       std::string(256, 'n')},
  };
  for (const Case& c : cases) {
    IfRow row;
    row.physAddr = c.physAddr;
    row.physAddrLen = c.physAddrLen;
    row.descr = c.descr;
    row.descrLen = c.descrLen;
    row.name = c.name;
    Rows({row});
    CIpHelper helper = Make();
    auto r = helper.Interfaces()->Item(1);
    EXPECT_EQ(r->AdapterAddress(), c.address) << c.what;
    EXPECT_EQ(r->InterfaceDescription(), c.description) << c.what;
    EXPECT_EQ(r->InterfaceName(), c.interfaceName) << c.what;
  }
}

// The totals start from the rows' sums, unsigned and in 64 bits, while the records keep the
// fields' 32 bits read as signed.
TEST_F(Reader, RecordsReadSignedAndTotalsStartFromTheUnsignedSums) {
  // In the third case 0x7FFFFFFF + 1 = 0x80000000 would be negative in a signed 32-bit sum, and
  // 0xFFFFFFFF + 2 = 0x100000001 would be 1 in an unsigned one.
  struct Case {
    std::vector<uint32_t> in, out;
    uint64_t received, sent;
  } cases[] = {
      {{100, 200}, {5, 0}, 300, 5},
      {{0x80000000u}, {0xFFFFFFFFu}, 0x80000000u, 0xFFFFFFFFu},
      {{0x7FFFFFFFu, 1}, {0xFFFFFFFFu, 2}, 0x80000000u, 0x100000001u},
      {{0xFFFFFFFFu, 0xFFFFFFFFu, 3}, {0, 0, 0}, 0x200000001u, 0},
  };
  for (const Case& c : cases) {
    std::vector<IfRow> rows;
    for (size_t i = 0; i < c.in.size(); ++i) {
      IfRow row;
      row.index = static_cast<uint32_t>(i + 1);
      row.inOctets = c.in[i];
      row.outOctets = c.out[i];
      rows.push_back(row);
    }
    Rows(rows);
    CIpHelper helper = Make();
    auto col = helper.Interfaces();
    EXPECT_EQ(helper.BytesReceived(), c.received) << "first row in " << c.in[0];
    EXPECT_EQ(helper.BytesSent(), c.sent) << "first row in " << c.in[0];
    EXPECT_EQ(col->Item(1)->OctetsReceived(), static_cast<int32_t>(c.in[0]));
    EXPECT_EQ(col->Item(1)->OctetsSent(), static_cast<int32_t>(c.out[0]));
  }
}

TEST_F(Reader, EveryRowCountsWhateverItsTypeOrState) {
  IfRow loopback{.type = IF_TYPE_SOFTWARE_LOOPBACK, .inOctets = 100, .outOctets = 1};
  IfRow disconnected{.operStatus = MIB_IF_OPER_STATUS_DISCONNECTED, .inOctets = 150};
  IfRow disabled{.adminStatus = MIB_IF_ADMIN_STATUS_DOWN,
                 .operStatus = MIB_IF_OPER_STATUS_NON_OPERATIONAL,
                 .inOctets = 50,
                 .outOctets = 2};
  // Received is 100 + 150 + 50 = 300 and sent 1 + 0 + 2 = 3, so leaving out loopback or an
  // interface that is down would show in the sums.
  Rows({loopback, disconnected, disabled});
  CIpHelper helper = Make();
  EXPECT_EQ(helper.Interfaces()->Count(), 3);
  EXPECT_EQ(helper.BytesReceived(), 300);
  EXPECT_EQ(helper.BytesSent(), 3);
}

TEST_F(Reader, NotSupportedShowsTheBoxOnEveryReadAndReadsEmpty) {
  Rows({IfRow{.inOctets = 100}});
  CIpHelper helper = Make();
  helper.Interfaces();
  ASSERT_EQ(helper.BytesReceived(), 100);
  platform_.firstResult = ERROR_NOT_SUPPORTED;
  for (int read = 1; read <= 3; ++read) {
    ExpectEmptyRead(helper, helper.Interfaces(), "read " + std::to_string(read), 100);
    ASSERT_EQ(boxes_.size(), static_cast<size_t>(read));
    EXPECT_EQ(boxes_.back().prompt, "IP Helper is not supported by this system.");
    EXPECT_EQ(boxes_.back().title, "Wirewatch");
  }
  EXPECT_EQ(platform_.calls, 2 + 3) << "a read that gets 50 makes no second call";
}

TEST_F(Reader, FailedSecondCallReadsEmptySilentlyAndTheNextReadRecovers) {
  Rows({IfRow{.inOctets = 100, .outOctets = 7}});
  CIpHelper helper = Make();
  helper.Interfaces();
  // ERROR_NOT_SUPPORTED is in the list because it opens the box only as the answer to the size
  // call; from the second call it is a failure like the others.
  for (uint32_t failure : {ERROR_INSUFFICIENT_BUFFER, 31u, ERROR_NOT_SUPPORTED}) {
    platform_.fillFailures = {failure};
    ExpectEmptyRead(helper, helper.Interfaces(), "second call " + std::to_string(failure), 100, 7);
    auto next = helper.Interfaces();
    EXPECT_EQ(next->Count(), 1) << "after " << failure;
    EXPECT_EQ(helper.BytesReceived(), 100) << "after " << failure;
    EXPECT_EQ(helper.BytesSent(), 7) << "after " << failure;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Reader, TableThatGrewBetweenTheCallsReadsEmpty) {
  Rows({IfRow{.inOctets = 1}, IfRow{.inOctets = 2}});
  // The size call reports room for one row while the table has two, as when an interface appears
  // between the calls. The row call then fails, and the helper gives up until the next read.
  platform_.reportedSize = kHeaderSize + kRowSize;
  CIpHelper helper = Make();
  ExpectEmptyRead(helper, helper.Interfaces(), "grown table");
  EXPECT_EQ(platform_.calls, 2) << "no retry";
}

TEST_F(Reader, BuffersThatDoNotMatchTheirCountGiveTheWholeRowsThere) {
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
    // The lesser of the count claimed and the whole rows present: 5 claimed with 2 there gives 2,
    // and received is 3 + 4 = 7.
    int32_t count, received;
  } cases[] = {
      {"count claims more rows", IfTableBuilder::Build({{.inOctets = 3}, {.inOctets = 4}}, 5), 2,
       7},
      {"negative count", IfTableBuilder::Build({{.inOctets = 3}}, 0xFFFFFFFF), 0, 0},
      {"half a row",
       [] {
         auto t = IfTableBuilder::Build({{.inOctets = 3}, {.inOctets = 4}}, 2);
         t.resize(kHeaderSize + kRowSize + kRowSize / 2);
         return t;
       }(),
       1, 3},
      {"shorter than the count", {1, 0}, 0, 0},
      {"size left at 0", {}, 0, 0},
  };
  for (const Case& c : cases) {
    platform_.table = c.table;
    CIpHelper helper = Make();
    auto col = helper.Interfaces();
    EXPECT_EQ(col->Count(), c.count) << c.what;
    EXPECT_EQ(helper.BytesReceived(), c.received) << c.what;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Reader, SuccessOnTheSizeCallStillMakesTheSecondCall) {
  Rows({IfRow{.inOctets = 9}});
  // The size call otherwise answers ERROR_INSUFFICIENT_BUFFER; a success there must not pass for a
  // finished read, since no rows have been fetched yet.
  platform_.firstResult = NO_ERROR;
  CIpHelper helper = Make();
  EXPECT_EQ(helper.Interfaces()->Count(), 1);
  EXPECT_EQ(helper.BytesReceived(), 9);
}

TEST_F(Reader, EarlierCollectionsKeepTheirOwnRecords) {
  Rows({IfRow{.index = 1, .inOctets = 100}});
  CIpHelper helper = Make();
  auto first = helper.Interfaces();
  auto firstRecord = first->Item(1);
  // Index 1 grows by 400, from 100 to 500. Index 2 is new, so its 1 byte is only where its count
  // starts, and the total is 500, not 501.
  Rows({IfRow{.index = 1, .inOctets = 500}, IfRow{.index = 2, .inOctets = 1}});
  auto second = helper.Interfaces();
  EXPECT_NE(first, second);
  ASSERT_EQ(first->Count(), 1);
  EXPECT_EQ(first->Item(1), firstRecord);
  EXPECT_EQ(firstRecord->OctetsReceived(), 100);
  EXPECT_EQ(second->Item(1)->OctetsReceived(), 500);
  EXPECT_EQ(helper.BytesReceived(), 500) << "the new interface adds nothing at its first read";
}

TEST_F(Reader, WrittenCollectionIsHeldUntilTheNextRead) {
  Rows({IfRow{.inOctets = 100}});
  CIpHelper helper = Make();
  helper.Interfaces();
  // Held here to the end, so its address can't be reused and the last comparison proves that the
  // read made another collection.
  auto mine = std::make_shared<CInterfaces>();
  helper.Interfaces(mine);
  EXPECT_EQ(platform_.calls, 2) << "writing reads nothing";
  EXPECT_EQ(helper.BytesReceived(), 100);
  EXPECT_NE(helper.Interfaces(), mine);
}

TEST_F(Reader, NestedReadWhileTheBoxIsOpenOpensNoSecondBox) {
  platform_.firstResult = ERROR_NOT_SUPPORTED;
  std::shared_ptr<CInterfaces> nested;
  uint64_t nestedReceived = 1;
  // The callback is made before the helper exists, so it goes through a pointer, which must be set
  // before the first read.
  CIpHelper* self = nullptr;
  int depth = 0;
  CIpHelper helper = Make([&] {
    if (depth++ > 0) return;  // a second box must not appear; if it does, do not recurse on
    nested = self->Interfaces();
    nestedReceived = self->BytesReceived();
  });
  self = &helper;
  auto outer = helper.Interfaces();
  EXPECT_EQ(boxes_.size(), 1u);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->Count(), 0);
  EXPECT_EQ(nestedReceived, 0);
  ExpectEmptyRead(helper, outer, "outer read");
  helper.Interfaces();
  EXPECT_EQ(boxes_.size(), 2u) << "once the box is closed, the next read shows it again";
}

TEST_F(Reader, NestedReadThatSucceedsIsWhatTheOuterReadReturns) {
  Rows({IfRow{.inOctets = 42}});
  platform_.firstResult = ERROR_NOT_SUPPORTED;
  std::shared_ptr<CInterfaces> nested;
  CIpHelper* self = nullptr;
  CIpHelper helper = Make([&] {
    // Lets the nested read through while the outer one waits on its box. The outer read must then
    // give back that newer collection and not replace it with an empty one.
    platform_.firstResult = ERROR_INSUFFICIENT_BUFFER;
    nested = self->Interfaces();
  });
  self = &helper;
  auto outer = helper.Interfaces();
  EXPECT_EQ(outer, nested);
  EXPECT_EQ(outer->Count(), 1);
  EXPECT_EQ(helper.BytesReceived(), 42);
}

TEST_F(Reader, LastChangeIsTheDateTheStateWasEntered) {
  constexpr double kSecond = 1.0 / 86400.0;
  // Uptime in hundredths of a second, the unit of lastChange: 6000 less is 60 seconds ago, and 0
  // is the boot, now / 100 seconds ago.
  const uint32_t now = UptimeCs();
  struct Case {
    const char* what;
    uint32_t lastChange;
    double secondsAgo;
  } cases[] = {
      {"just now", now, 0},
      {"a minute ago", now - 6000, 60},
      {"at boot", 0, now / 100.0},
  };
  for (const Case& c : cases) {
    Rows({IfRow{.lastChange = c.lastChange}});
    CIpHelper helper = Make();
    double date = helper.Interfaces()->Item(1)->LastChange();
    // An OLE date counts days, hence a second of 1 / 86400. Two seconds are allowed for the time
    // that passes between taking now and the read.
    EXPECT_NEAR(date, NowAsOleDate() - c.secondsAgo * kSecond, 2 * kSecond) << c.what;
  }
}

}  // namespace

namespace {

// A CIpHelper whose platform has a counter read of its own, beside the scripted table.
class CounterReader : public Reader {
 protected:
  // The second callback answers the counter reads. On a failure it leaves the table as it got it,
  // and as it doesn't set counterBits, the width is the default of IfCounterTable.
  CIpHelper MakeWithCounters() {
    return CIpHelper([this](uint8_t* p, uint32_t* s, int32_t o) { return platform_(p, s, o); },
                     [this](IfCounterTable& table) {
                       ++counterReads_;
                       if (counterResult_ != NO_ERROR) return counterResult_;
                       table.rows = counters_;
                       return NO_ERROR;
                     },
                     [this](const std::string& prompt, const std::string& title) {
                       boxes_.push_back({prompt, title});
                     });
  }

  std::vector<IfCounterRow> counters_;
  uint32_t counterResult_ = NO_ERROR;
  int counterReads_ = 0;
};

TEST_F(CounterReader, ATickReadsTheCountersAndNoTable) {
  Rows({IfRow{.index = 4, .inOctets = 1}});
  // 5000000000 is above 2^32 = 4294967296, so a total kept in 32 bits would come out wrong.
  counters_ = {{.index = 4, .link = 9, .inOctets = 5000000000, .outOctets = 7}};
  CIpHelper helper = MakeWithCounters();
  helper.ReadCounters();
  counters_[0].inOctets += 1000;
  helper.ReadCounters();
  EXPECT_EQ(platform_.calls, 0);
  EXPECT_EQ(counterReads_, 2);
  EXPECT_EQ(helper.BytesReceived(), 5000001000u);
  EXPECT_EQ(helper.BytesSent(), 7u);
}

// The records come from the table; their wide speed, and the totals, from the counters of the
// same moment.
TEST_F(CounterReader, RecordsTakeTheWideSpeedOfTheirIndex) {
  // 1410065408 is 10000000000 modulo 2^32, what remains of the wide speed in a 32-bit field.
  Rows({IfRow{.index = 4, .speed = 1410065408}, IfRow{.index = 6, .speed = 100000000}});
  // Matched to the rows by index. The second has no speed, so LinkSpeed falls back to its row's.
  // The rows are given no octets, so the total 10 + 20 = 30 comes from here.
  counters_ = {{.index = 4, .link = 1, .inOctets = 10, .speed = 10000000000},
               {.index = 6, .link = 2, .inOctets = 20}};
  CIpHelper helper = MakeWithCounters();
  auto col = helper.Interfaces();
  ASSERT_EQ(col->Count(), 2);
  EXPECT_EQ(col->Item(1)->LinkSpeed(), 10000000000u);
  EXPECT_EQ(col->Item(1)->Speed(), 1410065408) << "the table's own field stays as it was";
  EXPECT_EQ(col->Item(2)->LinkSpeed(), 100000000u) << "no wide speed: the field's";
  EXPECT_EQ(helper.BytesReceived(), 30u);
}

TEST_F(CounterReader, ACounterReadThatFailsCountsNothingAndNotSupportedSaysSo) {
  counters_ = {{.index = 1, .link = 1, .inOctets = 100}};
  CIpHelper helper = MakeWithCounters();
  helper.ReadCounters();
  // A failure of another kind, which opens no box. The last good read stays the one compared with,
  // so the total ends at 100 + (400 - 100) = 400.
  counterResult_ = 31;
  counters_[0].inOctets = 400;
  helper.ReadCounters();
  EXPECT_EQ(helper.BytesReceived(), 100u);
  EXPECT_TRUE(boxes_.empty());
  counterResult_ = ERROR_NOT_SUPPORTED;
  helper.ReadCounters();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].prompt, "IP Helper is not supported by this system.");
  counterResult_ = NO_ERROR;
  helper.ReadCounters();
  EXPECT_EQ(helper.BytesReceived(), 400u) << "what flowed meanwhile counts at the next good read";
}

}  // namespace
