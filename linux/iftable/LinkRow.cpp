/*
 * Writes the parts of one interface table row at fixed offsets through the row pointer, which the
 * object neither allocates nor frees. Write runs three steps that set different fields, so
 * OperStatus or Counters can also be called alone to refresh its fields and leave the rest of the
 * row as it was.
 */
#include "linux/iftable/LinkRow.h"

#include <algorithm>
#include <cstring>

#include "runtime/LittleEndian.h"
#include "runtime/Text.h"

void LinkRow::Put(uint32_t offset, uint32_t value) {
  LittleEndian::Put32(row_ + offset, value);
}

void LinkRow::Write(const LinkShown& link, const LinkCounters& counters) {
  Attributes(link.attributes, link.ifType, link.speed, link.description);
  OperStatus(link.operStatus, link.lastChange);
  Counters(counters);
}

void LinkRow::Attributes(const LinkAttributes& link, uint32_t ifType, uint64_t speed,
                         const std::string& description) {
  using namespace IfTable;
  // wszName: UTF-16, always zero-terminated within its 256 units.
  std::fill_n(row_ + kName, kNameUnits * 2, uint8_t{0});
  // Counts UTF-16 units written so far. The loop has no step of its own: DecodeUtf8 moves `at`
  // past what it decoded.
  size_t unit = 0;
  auto putUnit = [&](char16_t u) { LittleEndian::Put16(row_ + kName + 2 * unit++, u); };
  for (size_t at = 0; at < link.name.size();) {
    char32_t cp = DecodeUtf8(link.name, at);
    size_t need = cp >= 0x10000 ? 2 : 1;
    // The last unit stays zero. A character that needs two units where one is left is dropped
    // whole, so the name cannot end in half a surrogate pair, and nothing after it is added.
    if (unit + need > kNameUnits - 1) break;
    if (need == 2) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
      // give 0xDE00.
      putUnit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      putUnit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      putUnit(static_cast<char16_t>(cp));
    }
  }

  Put(kIndex, static_cast<uint32_t>(link.index));
  Put(kType, ifType);
  Put(kMtu, link.mtu);
  Put(kSpeed, static_cast<uint32_t>(std::min<uint64_t>(speed, UINT32_MAX)));
  // The stored length is that of the cut address, so it does not run past the field.
  size_t octets = std::min<size_t>(link.address.size(), kPhysAddrSize);
  Put(kPhysAddrLen, static_cast<uint32_t>(octets));
  std::fill_n(row_ + kPhysAddr, kPhysAddrSize, uint8_t{0});
  std::copy_n(link.address.begin(), octets, row_ + kPhysAddr);
  Put(kAdminStatus, link.AdminStatus());
  Put(kOutQLen, link.txQueueLen);

  // bDescr keeps a terminating zero; dwDescrLen counts the text without it.
  size_t length = CutUtf8(description, kDescrSize - 1).size();
  std::fill_n(row_ + kDescr, kDescrSize, uint8_t{0});
  std::memcpy(row_ + kDescr, description.data(), length);
  Put(kDescrLen, static_cast<uint32_t>(length));
}

void LinkRow::OperStatus(uint32_t status, uint32_t lastChange) {
  Put(IfTable::kOperStatus, status);
  Put(IfTable::kLastChange, lastChange);
}

void LinkRow::Counters(const LinkCounters& c) {
  using namespace IfTable;
  // A 64-bit counter keeps its low 32 bits, as the table's fields do.
  auto Put32 = [](uint8_t* at, uint64_t value) {
    // A count of 4294967301 is stored as 5.
    LittleEndian::Put32(at, static_cast<uint32_t>(value));
  };
  uint8_t* row = row_;
  Put32(row + kInOctets, c.inOctets);
  Put32(row + kInUcastPkts, c.inUcastPkts);
  Put32(row + kInNUcastPkts, c.inNUcastPkts);
  Put32(row + kInDiscards, c.inDiscards);
  Put32(row + kInErrors, c.inErrors);
  Put32(row + kInUnknownProtos, c.inUnknownProtos);
  Put32(row + kOutOctets, c.outOctets);
  Put32(row + kOutUcastPkts, c.outUcastPkts);
  Put32(row + kOutNUcastPkts, c.outNUcastPkts);
  Put32(row + kOutDiscards, c.outDiscards);
  Put32(row + kOutErrors, c.outErrors);
}
