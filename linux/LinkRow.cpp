/*
 * Fills one table row from what is known of a link. The identity fields, the operational state and
 * the counters have separate writers, so one group can change without touching the others. Text
 * from the system is cut only at character boundaries, and each text or address field is zeroed
 * before it is written, so a shorter value leaves nothing of a longer one behind.
 */
#include "linux/LinkRow.h"

#include <algorithm>
#include <cstring>

namespace {

// Decodes one UTF-8 sequence at `at`; a malformed one gives U+FFFD and consumes one byte.
char32_t DecodeUtf8(const std::string& text, size_t& at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // A stray continuation byte gives length 0, and a sequence cut off by the end of the text would
  // read past it. Both step one byte, so the caller's loop always moves on.
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits. For C3 A9, 0x7F >> 2 is 0x1F, which leaves 3, and
  // the next byte makes it (3 << 6) | 0x29 = 0xE9.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  bool overlong =
      (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  // By now `at` is past the whole sequence, so an overlong form, a surrogate or a value above
  // U+10FFFF becomes one U+FFFD for all its bytes.
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// The bytes of `text` that fit `room`, cut before a character rather than inside one.
size_t FittingBytes(const std::string& text, size_t room) {
  if (text.size() <= room) return text.size();
  // text[room] is the first byte left out. With room 4 and a text of "abc" plus a two-byte letter,
  // it is a continuation byte, so the cut moves back to 3.
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Little-endian, as the table's layout is; a 64-bit counter keeps its low 32 bits.
void Put32(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void LinkRow::Put(uint32_t offset, uint32_t value) {
  Put32(bytes_.data() + offset, value);
}

void LinkRow::Attributes(const LinkAttributes& link, uint32_t ifType, uint32_t speed,
                         const std::string& description) {
  using namespace IfTable;
  // wszName: UTF-16, always zero-terminated within its 256 units.
  std::fill_n(bytes_.begin() + kName, kNameUnits * 2, uint8_t{0});
  size_t unit = 0;
  auto putUnit = [&](char16_t u) {
    bytes_[kName + 2 * unit] = static_cast<uint8_t>(u);
    bytes_[kName + 2 * unit + 1] = static_cast<uint8_t>(u >> 8);
    ++unit;
  };
  for (size_t at = 0; at < link.name.size();) {
    char32_t cp = DecodeUtf8(link.name, at);
    size_t need = cp >= 0x10000 ? 2 : 1;
    // The last unit stays zero as the terminator, and a surrogate pair that would not fit whole is
    // left out whole.
    if (unit + need > kNameUnits - 1) break;
    if (need == 2) {
      // U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
      putUnit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      putUnit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      putUnit(static_cast<char16_t>(cp));
    }
  }

  Put(kIndex, static_cast<uint32_t>(link.index));
  Put(kType, ifType);
  Put(kMtu, link.mtu);
  Put(kSpeed, speed);
  size_t octets = std::min<size_t>(link.address.size(), kPhysAddrSize);
  Put(kPhysAddrLen, static_cast<uint32_t>(octets));
  std::fill_n(bytes_.begin() + kPhysAddr, kPhysAddrSize, uint8_t{0});
  std::copy_n(link.address.begin(), octets, bytes_.begin() + kPhysAddr);
  Put(kAdminStatus, link.AdminStatus());
  Put(kOutQLen, link.txQueueLen);

  // bDescr keeps a terminating zero; dwDescrLen counts the text without it.
  size_t length = FittingBytes(description, kDescrSize - 1);
  std::fill_n(bytes_.begin() + kDescr, kDescrSize, uint8_t{0});
  std::memcpy(bytes_.data() + kDescr, description.data(), length);
  Put(kDescrLen, static_cast<uint32_t>(length));
}

void LinkRow::OperStatus(uint32_t status, uint32_t lastChange) {
  Put(IfTable::kOperStatus, status);
  Put(IfTable::kLastChange, lastChange);
}

// Writes to the row it is given, not to bytes_, so it also serves a copy of a row that lies inside
// a table.
void LinkRow::Counters(uint8_t* row, const LinkCounters& c) {
  using namespace IfTable;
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
