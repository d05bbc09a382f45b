// The interface-table reader over whatever a platform might hand it: any first result and
// reported size (0 and sizes short of a header or a row included), any second result, and a
// buffer whose row count need not match its size. The buffer the reader passes is exactly as
// large as the size it passes with it, so the scripted platform fills all of it: a reader that
// passed less would be caught writing out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "iphelper/CIpHelper.h"

namespace {

using namespace IfTable;

// Sizes up to 128 KiB: room for 152 rows, which is more than any case needs, and quick enough
// to allocate, fill and read for the fuzzer to keep its pace.
constexpr uint32_t kSizeMask = 0x1FFFF;

struct Script {
  uint32_t firstResult = 0;
  uint32_t reportedSize = 0;
  uint32_t secondResult = 0;
  std::vector<uint8_t> table;  // what the second call writes, exactly reportedSize bytes
};

uint32_t ResultOf(uint8_t selector, uint32_t raw) {
  switch (selector % 4) {
    case 0:
      return ERROR_INSUFFICIENT_BUFFER;
    case 1:
      return NO_ERROR;
    case 2:
      return ERROR_NOT_SUPPORTED;
    default:
      return raw;
  }
}

Script Decode(FuzzInput& in) {
  Script s;
  uint8_t firstSelector = in.Byte();
  s.firstResult = ResultOf(firstSelector, in.Take<uint32_t>());
  s.reportedSize = in.Take<uint32_t>() & kSizeMask;
  uint8_t secondSelector = in.Byte();
  uint32_t secondRaw = in.Take<uint32_t>();
  s.secondResult = secondSelector % 2 == 0 ? NO_ERROR : secondRaw;
  // The rest is the table's content: written once and zero after it, or repeated to the end,
  // so that a short input can still describe many rows.
  bool repeat = secondSelector & 2;
  s.table.assign(s.reportedSize, 0);
  size_t n = in.RestSize();
  for (size_t at = 0; n > 0 && at < s.table.size() && (repeat || at == 0); at += n)
    std::memcpy(s.table.data() + at, in.Rest(), std::min(n, s.table.size() - at));
  return s;
}

int32_t I32At(const std::vector<uint8_t>& table, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t{table[at + i]} << (8 * i);
  return static_cast<int32_t>(v);
}

// The rows a correct reader takes: the claimed count, as far as whole rows were returned.
int64_t ExpectedRows(const Script& s) {
  if (s.firstResult == ERROR_NOT_SUPPORTED || s.secondResult != NO_ERROR) return 0;
  if (s.table.size() < kHeaderSize) return 0;
  int64_t claimed = I32At(s.table, 0);
  int64_t whole = (s.table.size() - kHeaderSize) / kRowSize;
  return claimed < 0 ? 0 : std::min(claimed, whole);
}

void CheckRead(CIpHelper& helper, const Script& s, const int& boxes) {
  int boxesBefore = boxes;
  auto col = helper.Interfaces();
  FUZZ_CHECK(col != nullptr, "a read returned no collection");
  int64_t rows = ExpectedRows(s);
  FUZZ_CHECK(col->Count() == rows, "%d records, expected %lld", col->Count(),
             static_cast<long long>(rows));
  FUZZ_CHECK(boxes - boxesBefore == (s.firstResult == ERROR_NOT_SUPPORTED ? 1 : 0),
             "%d message boxes for first result %u", boxes - boxesBefore, s.firstResult);

  // The same table twice: the totals are its unsigned sums after either read, as nothing flowed
  // between them; after failed reads they are still 0.
  uint64_t received = 0, sent = 0;
  for (int32_t n = 1; n <= col->Count(); ++n) {
    auto r = col->Item(n);
    size_t row = kHeaderSize + kRowSize * static_cast<size_t>(n - 1);
    FUZZ_CHECK(r->OctetsReceived() == I32At(s.table, row + kInOctets), "row %d received", n);
    FUZZ_CHECK(r->OctetsSent() == I32At(s.table, row + kOutOctets), "row %d sent", n);
    FUZZ_CHECK(r->InterfaceIndex() == I32At(s.table, row + kIndex), "row %d index", n);
    FUZZ_CHECK(r->InterfaceDescription().size() <= kDescrSize, "row %d description", n);
    FUZZ_CHECK(r->AdapterAddress().size() <= 3 * kPhysAddrSize - 1, "row %d address", n);
    received += static_cast<uint32_t>(r->OctetsReceived());
    sent += static_cast<uint32_t>(r->OctetsSent());
  }
  FUZZ_CHECK(helper.BytesReceived() == received, "received total %llu, records sum to %llu",
             static_cast<unsigned long long>(helper.BytesReceived()),
             static_cast<unsigned long long>(received));
  FUZZ_CHECK(helper.BytesSent() == sent, "sent total %llu, records sum to %llu",
             static_cast<unsigned long long>(helper.BytesSent()),
             static_cast<unsigned long long>(sent));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const Script s = Decode(in);

  int calls = 0;
  int boxes = 0;
  auto platform = [&](uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) -> uint32_t {
    FUZZ_CHECK(bOrder == 0, "bOrder %d", bOrder);
    if (calls++ % 2 == 0) {
      *pdwSize = s.reportedSize;
      return s.firstResult;
    }
    // The platform writes as much as it was told the buffer holds; the reader must have passed
    // at least that much.
    FUZZ_CHECK(*pdwSize == s.reportedSize, "second call with size %u, reported %u", *pdwSize,
               s.reportedSize);
    if (*pdwSize > 0) std::memcpy(pIfTable, s.table.data(), *pdwSize);
    return s.secondResult;
  };
  CIpHelper helper(platform, [&](const std::string&, const std::string&) { ++boxes; });

  // Two reads over the same script: the second starts afresh and must agree with the first.
  for (int read = 0; read < 2; ++read) {
    calls = 0;
    CheckRead(helper, s, boxes);
    FUZZ_CHECK(calls == (s.firstResult == ERROR_NOT_SUPPORTED ? 1 : 2), "%d calls", calls);
  }
  return 0;
}
