// GetIfTable as the core calls it, with its result codes, the size it reports and the bytes of
// the MIB_IFTABLE it fills, run against every implementation the platforms have, on the live
// system each reads. Where an implementation differs (IfTableDifferences), a case says what it
// gives instead. Buffers start filled with a canary byte, so that any write the call should not
// make shows.
#include "support/IfTableContract.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "runtime/LittleEndian.h"
#include "runtime/Narrow.h"

using namespace IfTable;

namespace {

constexpr uint8_t kCanary = 0xCC;
// The Windows code 87 for a bad argument, which the core's calls must get when they pass no size
// pointer.
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;

// True when the bytes from `from` to the end still hold the canary; an empty range counts as
// untouched. `from` must not exceed the size, as the iterator would pass the end. A stray write of
// 0xCC itself does not show.
bool AllCanaries(const std::vector<uint8_t>& bytes, size_t from = 0) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                     [](uint8_t b) { return b == kCanary; });
}

// Keeps the order the rows came in, duplicates included, so that two reads can be compared for
// order as well as content.
std::vector<uint32_t> Indexes(const std::vector<IfTableRow>& rows) {
  std::vector<uint32_t> indexes;
  for (const IfTableRow& row : rows) indexes.push_back(row.Field(kIndex));
  return indexes;
}

// How much a 32-bit counter grew from `before` to `after`, across a wrap.
uint32_t Growth(uint32_t before, uint32_t after) {
  // Unsigned subtraction works modulo 2^32, so one wrap does no harm: from 0xFFFFFFF0 to
  // 0x00000010 gives 0x20, a growth of 32 octets.
  return after - before;
}

// The size the table needs, by the size call.
uint32_t NeededSize(const GetIfTableFn& table) {
  // A null buffer makes this the size call: code 122 is the expected answer here, not a failure,
  // and the size comes back through the pointer.
  uint32_t size = 0;
  EXPECT_EQ(table(nullptr, &size, 0), ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

std::string IfTableTargetName(const ::testing::TestParamInfo<IfTableTarget>& info) {
  return info.param.name;
}

// `offset` counts bytes from the start of the row, and all four bytes must lie inside it, since
// nothing here checks the bounds.
uint32_t IfTableRow::Field(uint32_t offset) const {
  return LittleEndian::Get32(bytes.data() + offset);
}

// Joins two bytes per unit, low byte first: 6C 00 6F 00 00 00 reads as "lo". Without a zero unit
// the loop stops after kNameUnits, which is how NameTerminated tells a missing terminator.
std::u16string IfTableRow::Name() const {
  std::u16string name;
  for (uint32_t i = 0; i < kNameUnits; ++i) {
    const auto unit = static_cast<char16_t>(bytes[kName + 2 * i] | bytes[kName + 2 * i + 1] << 8);
    if (unit == 0) break;
    name += unit;
  }
  return name;
}

std::string IfTableRow::Description() const {
  // The length comes from the row under test, so it is cut to the field's size; a wrong one then
  // cannot make the string run into memory past the field.
  const uint32_t length = std::min(Field(kDescrLen), kDescrSize);
  return std::string(reinterpret_cast<const char*>(bytes.data() + kDescr), length);
}

bool IfTableRow::NameTerminated() const {
  return Name().size() < kNameUnits;
}

bool IfTableRow::DescriptionTerminated() const {
  const uint32_t length = Field(kDescrLen);
  // The length is compared first because it serves as an index next. A description that fills the
  // whole field has no room for its NUL and counts as unterminated.
  return length < kDescrSize && bytes[kDescr + length] == 0;
}

void IfTableContract::SetUp() {
  table = GetParam().make();
}

// Reads the table as a caller would: ask for the size, allocate that much, fill. The checks are
// EXPECTs, since ASSERT cannot leave a function that returns a value, so the code below must cope
// with a failed call.
std::vector<IfTableRow> IfTableContract::Read(int32_t order) {
  uint32_t size = 0;
  EXPECT_EQ(table(nullptr, &size, order), ERROR_INSUFFICIENT_BUFFER);
  std::vector<uint8_t> buffer(size, kCanary);
  EXPECT_EQ(table(buffer.data(), &size, order), NO_ERROR);
  std::vector<IfTableRow> rows;
  // Fewer bytes than the header hold no row count to read, and a size beyond the buffer cannot be
  // believed, so the read ends here with no rows.
  if (size < kHeaderSize || size > buffer.size()) {
    ADD_FAILURE() << "a fill reported " << size << " bytes into a buffer of " << buffer.size();
    return rows;
  }
  const uint32_t count = LittleEndian::Get32(buffer.data());
  // The size call must have promised exactly the header and the rows counted, with no slack after
  // the last one.
  EXPECT_EQ(kHeaderSize + count * kRowSize, buffer.size()) << count << " rows";
  // The second condition holds the loop to whole rows inside the buffer even when the count is too
  // large, a mismatch the line above has already reported.
  for (uint32_t i = 0; i < count && kHeaderSize + (i + 1) * kRowSize <= buffer.size(); ++i) {
    const auto at = buffer.begin() + kHeaderSize + i * kRowSize;
    rows.push_back({std::vector<uint8_t>(at, at + kRowSize)});
  }
  return rows;
}

// Expects exactly one loopback row. With several it returns the first; with none, a row of zeros,
// so that the caller's Field calls still have bytes to read and the case fails on its checks.
IfTableRow IfTableContract::Loopback(const std::vector<IfTableRow>& rows) {
  std::vector<IfTableRow> loopbacks;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(loopbacks),
               [](const IfTableRow& row) { return row.Field(kType) == IF_TYPE_SOFTWARE_LOOPBACK; });
  EXPECT_EQ(loopbacks.size(), 1u) << "loopback rows among " << rows.size();
  return loopbacks.empty() ? IfTableRow{std::vector<uint8_t>(kRowSize, 0)} : loopbacks.front();
}

namespace {

TEST_P(IfTableContract, TheSizeCallGives122AndTheSizeOfWholeRows) {
  // A null buffer gives 122 even when the size passed in, here 1 MiB, would be ample: what decides
  // is the missing buffer, not the number.
  for (uint32_t given : {0u, 1u << 20}) {
    uint32_t size = given;
    EXPECT_EQ(table(nullptr, &size, 0), ERROR_INSUFFICIENT_BUFFER) << "size given " << given;
    EXPECT_GE(size, kHeaderSize + kRowSize) << "size given " << given;
    EXPECT_EQ((size - kHeaderSize) % kRowSize, 0u) << "size " << size;
  }
}

// The size reported is the one the size call gave: what a caller allocates next fits.
TEST_P(IfTableContract, ABufferTooSmallGives122AndTheSizeAndIsLeftUntouched) {
  const uint32_t needed = NeededSize(table);
  // Needs at least one row, or `needed - kRowSize` below would fall short of the header, or wrap
  // round as an unsigned number.
  ASSERT_GE(needed, kHeaderSize + kRowSize);
  // The sizes stand at the edges: nothing, one byte short of the header, the header alone, one row
  // short and one byte short.
  for (uint32_t given : {0u, kHeaderSize - 1, kHeaderSize, needed - kRowSize, needed - 1}) {
    // The vector has the full needed size although the call is told less. A write past the stated
    // size thus lands in owned memory and shows as a lost canary.
    std::vector<uint8_t> buffer(needed, kCanary);
    uint32_t size = given;
    EXPECT_EQ(table(buffer.data(), &size, 0), ERROR_INSUFFICIENT_BUFFER) << "size given " << given;
    EXPECT_EQ(size, needed) << "size given " << given;
    EXPECT_TRUE(AllCanaries(buffer)) << "written into a buffer of " << given << " bytes";
  }
}

TEST_P(IfTableContract, AFillGivesTheCountAndWholeRowsAndNothingPastThem) {
  const uint32_t needed = NeededSize(table);
  // Room for one more row and three odd bytes, so that an implementation that fills by the
  // buffer's size instead of the row count is caught.
  const uint32_t larger = needed + kRowSize + 3;
  std::vector<uint8_t> buffer(larger, kCanary);
  uint32_t size = larger;
  ASSERT_EQ(table(buffer.data(), &size, 0), NO_ERROR);
  // On success the size is either set to the bytes used or left at the bytes offered, depending on
  // the implementation.
  EXPECT_EQ(size, Differs().sizesAFilledTable ? needed : larger);
  EXPECT_EQ(kHeaderSize + LittleEndian::Get32(buffer.data()) * kRowSize, needed);
  EXPECT_TRUE(AllCanaries(buffer, needed))
      << "written past the " << needed << " bytes of the table";

  std::set<uint32_t> indexes;
  // Read makes a fresh pair of calls; these rows do not come from the buffer checked above.
  for (const IfTableRow& row : Read()) {
    const uint32_t index = row.Field(kIndex);
    SCOPED_TRACE(testing::Message() << "row of index " << index);
    EXPECT_NE(index, 0u);
    // insert gives false in `second` when the index is already in the set, so a repeated index
    // fails at its second row.
    EXPECT_TRUE(indexes.insert(index).second) << "a second row of this index";
    EXPECT_TRUE(row.NameTerminated());
    EXPECT_FALSE(row.Name().empty());
    EXPECT_TRUE(row.DescriptionTerminated()) << "dwDescrLen " << row.Field(kDescrLen);
    EXPECT_LE(row.Field(kPhysAddrLen), kPhysAddrSize);
    EXPECT_TRUE(row.Field(kAdminStatus) == MIB_IF_ADMIN_STATUS_UP ||
                row.Field(kAdminStatus) == MIB_IF_ADMIN_STATUS_DOWN)
        << "dwAdminStatus " << row.Field(kAdminStatus);
    EXPECT_LE(row.Field(kOperStatus), MIB_IF_OPER_STATUS_OPERATIONAL);
  }
}

TEST_P(IfTableContract, TheLoopbackRowIsUpWithTheLinksMtu) {
  const IfTableRow lo = Loopback(Read());
  EXPECT_EQ(lo.Field(kAdminStatus), MIB_IF_ADMIN_STATUS_UP);
  EXPECT_EQ(lo.Field(kOperStatus), MIB_IF_OPER_STATUS_OPERATIONAL);
  EXPECT_EQ(lo.Field(kMtu), 65536u);
  EXPECT_EQ(lo.Field(kSpeed), Differs().loopbackSpeed);
  EXPECT_EQ(lo.Field(kPhysAddrLen), Differs().loopbackAddressSize);
  // The loopback link's address is all zero octets; where none is given, bPhysAddr is unused.
  const auto address = lo.bytes.begin() + kPhysAddr;
  // Chooses how many address octets to compare: just those the length covers where the rest is
  // left unwritten, otherwise the whole field, which must then be zero throughout.
  const uint32_t written =
      Differs().leavesUnusedAddressOctets ? lo.Field(kPhysAddrLen) : kPhysAddrSize;
  EXPECT_EQ(std::vector<uint8_t>(address, address + written), std::vector<uint8_t>(written, 0));
  if (Differs().namesAreLinkNames) {
    EXPECT_EQ(lo.Name(), u"lo");
  } else {
    // The fixed prefix is 15 characters long; what follows the brace varies and is not compared.
    EXPECT_EQ(lo.Name().substr(0, 15), u"\\DEVICE\\TCPIP_{");
  }
  EXPECT_EQ(lo.Description(), "lo");
}

// Each datagram carries its headers too: the octets grow by at least the payload.
TEST_P(IfTableContract, LoopbackCountersGrowWithLoopbackTraffic) {
  // 200000 / 1000 gives 200, the least growth asked of the packet counters. The checks are lower
  // bounds because other loopback traffic on the live system may add to them.
  constexpr uint32_t kBytes = 200000, kDatagrams = kBytes / 1000;
  const IfTableRow before = Loopback(Read());
  ASSERT_TRUE(GetParam().sendLoopback(kBytes));
  const IfTableRow after = Loopback(Read());
  EXPECT_GE(Growth(before.Field(kInOctets), after.Field(kInOctets)), kBytes);
  EXPECT_GE(Growth(before.Field(kOutOctets), after.Field(kOutOctets)), kBytes);
  EXPECT_GE(Growth(before.Field(kInUcastPkts), after.Field(kInUcastPkts)), kDatagrams);
  EXPECT_GE(Growth(before.Field(kOutUcastPkts), after.Field(kOutUcastPkts)), kDatagrams);
}

TEST_P(IfTableContract, RowsKeepTheirOrderFromCallToCallAndSortByIndexWhenAsked) {
  const std::vector<uint32_t> first = Indexes(Read());
  for (int call = 2; call <= 3; ++call) EXPECT_EQ(Indexes(Read()), first) << "call " << call;
  // The unsorted call's own indexes, sorted here, are what the sorted call must give, so the case
  // needs the interfaces to stay the same between its reads.
  std::vector<uint32_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Indexes(Read(1)), sorted);
  if (Differs().rowsInIndexOrder) {
    EXPECT_EQ(first, sorted) << "without being asked to sort";
  }
}

TEST_P(IfTableContract, NoSizeGives87AndWritesNothing) {
  // Sized without a size call, with room for 64 rows, so that a fill made in spite of the missing
  // size would land inside it and show.
  std::vector<uint8_t> buffer(kHeaderSize + 64 * kRowSize, kCanary);
  for (int32_t order : {0, 1}) {
    EXPECT_EQ(table(nullptr, nullptr, order), ERROR_INVALID_PARAMETER) << "order " << order;
    EXPECT_EQ(table(buffer.data(), nullptr, order), ERROR_INVALID_PARAMETER) << "order " << order;
  }
  EXPECT_TRUE(AllCanaries(buffer));
}

// The core over the implementation: every row becomes a record, the totals start from the sums
// of their counters, unsigned, and grow by what flowed.
TEST_P(IfTableContract, TheCoreReadsEveryRowAndTotalsThem) {
  std::vector<std::string> messages;
  CIpHelper ipHelper(
      table, [&](const std::string& prompt, const std::string&) { messages.push_back(prompt); });
  // The totals are read after Interfaces and before any second read, while they still equal the
  // plain sums of the counters.
  const auto interfaces = ipHelper.Interfaces();
  const uint64_t received = ipHelper.BytesReceived(), sent = ipHelper.BytesSent();
  uint64_t sumReceived = 0, sumSent = 0;
  int32_t loopbacks = 0;
  for (const auto& record : *interfaces) {
    // Going through uint32_t keeps a counter above 2^31 positive: a value held as -1 adds
    // 4294967295 to the 64-bit sum instead of taking one away.
    sumReceived += static_cast<uint32_t>(record->OctetsReceived());
    sumSent += static_cast<uint32_t>(record->OctetsSent());
    loopbacks += record->InterfaceType() == IF_TYPE_SOFTWARE_LOOPBACK;
  }
  EXPECT_GE(interfaces->Count(), 1);
  EXPECT_EQ(loopbacks, 1);
  EXPECT_EQ(received, sumReceived);
  EXPECT_EQ(sent, sumSent);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(messages.empty()) << messages.front();

  ASSERT_TRUE(GetParam().sendLoopback(200000));
  ipHelper.Interfaces();
  EXPECT_GE(ipHelper.BytesReceived() - received, 200000u);
  EXPECT_GE(ipHelper.BytesSent() - sent, 200000u);
}

// A table that cannot be read gives the core's message box once per read where the size call
// says so, and an empty read without one where the fill fails; nothing else.
TEST_P(IfTableContract, TheCoreOverFailingCallsReadsEmpty) {
  struct Case {
    const char* what;
    uint32_t sizeCall;  // 0: the implementation's answer
    uint32_t fillCall;
    size_t messagesPerRead;
  } cases[] = {
      {"not supported", ERROR_NOT_SUPPORTED, 0, 1},
      {"the fill finds the buffer too small", 0, ERROR_INSUFFICIENT_BUFFER, 0},
      {"the fill is refused", 0, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> messages;
    CIpHelper ipHelper(
        [&](uint8_t* buffer, uint32_t* size, int32_t order) {
          // The buffer pointer tells the two calls apart: null is the size call, anything else the
          // fill. A forced code of 0 lets the real answer through.
          const uint32_t forced = buffer ? c.fillCall : c.sizeCall;
          // The real call runs even when its code is replaced, so the size and the buffer may hold
          // good data; the core has to read nothing on the strength of the code alone.
          const uint32_t real = table(buffer, size, order);
          return forced ? forced : real;
        },
        [&](const std::string& prompt, const std::string&) { messages.push_back(prompt); });
    for (size_t read = 1; read <= 3; ++read) {
      EXPECT_EQ(ipHelper.Interfaces()->Count(), 0) << "read " << read;
      EXPECT_EQ(ipHelper.BytesReceived(), 0) << "read " << read;
      EXPECT_EQ(ipHelper.BytesSent(), 0) << "read " << read;
      // The messages pile up over the reads: with one per read the counts are 1, 2 and 3, and in
      // the other cases they stay 0. A box shown just the first time would fail at read 2.
      EXPECT_EQ(messages.size(), c.messagesPerRead * read) << "read " << read;
    }
    for (const std::string& m : messages)
      EXPECT_EQ(m, "IP Helper is not supported by this system.");
  }
}

}  // namespace
