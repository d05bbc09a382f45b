#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/IfTable.h"
#include "runtime/LittleEndian.h"

// Builds MIB_IFTABLE buffers for tests: rows with the fields a test cares about, the rest zero.
struct IfRow {
  std::u16string name{};
  uint32_t index = 0;
  uint32_t type = IfTable::IF_TYPE_ETHERNET_CSMACD;
  uint32_t mtu = 1500;
  uint32_t speed = 0;
  std::vector<uint8_t> physAddr{};  // its size goes to dwPhysAddrLen unless physAddrLen is set
  int64_t physAddrLen = -1;
  uint32_t adminStatus = IfTable::MIB_IF_ADMIN_STATUS_UP;
  uint32_t operStatus = IfTable::MIB_IF_OPER_STATUS_OPERATIONAL;
  uint32_t lastChange = 0;
  uint32_t inOctets = 0;
  uint32_t outOctets = 0;
  uint32_t counters[10] = {};  // the other packet counters, in table order after each octet count
  std::string descr{};         // its size goes to dwDescrLen unless descrLen is set
  int64_t descrLen = -1;
};

class IfTableBuilder {
 public:
  static void Put32(std::vector<uint8_t>& buf, size_t at, uint32_t v) {
    LittleEndian::Put32(buf.data() + at, v);
  }

  static std::vector<uint8_t> Build(const std::vector<IfRow>& rows, int64_t claimedCount = -1) {
    using namespace IfTable;
    std::vector<uint8_t> buf(kHeaderSize + kRowSize * rows.size(), 0);
    Put32(buf, 0, static_cast<uint32_t>(claimedCount < 0 ? rows.size() : claimedCount));
    for (size_t n = 0; n < rows.size(); ++n) {
      const IfRow& r = rows[n];
      size_t at = kHeaderSize + kRowSize * n;
      for (size_t i = 0; i < r.name.size() && i < kNameUnits; ++i)
        LittleEndian::Put16(buf.data() + at + 2 * i, r.name[i]);
      Put32(buf, at + kIndex, r.index);
      Put32(buf, at + kType, r.type);
      Put32(buf, at + kMtu, r.mtu);
      Put32(buf, at + kSpeed, r.speed);
      Put32(buf, at + kPhysAddrLen,
            static_cast<uint32_t>(r.physAddrLen < 0 ? r.physAddr.size() : r.physAddrLen));
      std::copy_n(r.physAddr.begin(), std::min<size_t>(r.physAddr.size(), kPhysAddrSize),
                  buf.begin() + at + kPhysAddr);
      Put32(buf, at + kAdminStatus, r.adminStatus);
      Put32(buf, at + kOperStatus, r.operStatus);
      Put32(buf, at + kLastChange, r.lastChange);
      Put32(buf, at + kInOctets, r.inOctets);
      for (int i = 0; i < 5; ++i) Put32(buf, at + kInOctets + 4 * (i + 1), r.counters[i]);
      Put32(buf, at + kOutOctets, r.outOctets);
      for (int i = 0; i < 5; ++i) Put32(buf, at + kOutOctets + 4 * (i + 1), r.counters[5 + i]);
      Put32(buf, at + kDescrLen,
            static_cast<uint32_t>(r.descrLen < 0 ? r.descr.size() : r.descrLen));
      std::memcpy(&buf[at + kDescr], r.descr.data(), std::min<size_t>(r.descr.size(), kDescrSize));
    }
    return buf;
  }
};

// A GetIfTable that serves a buffer with the platform's two-call protocol. Knobs for the
// failures: `fillFailures` are returned, one per call, by the next calls that would fill the
// buffer; `reportedSize` (when set) is the size the size call reports instead of the table's.
// For a table that changes from one read to the next, `sequence`: read n (counted by its size
// call) serves sequence[n - 1], and the last once the list runs out.
struct ScriptedIfTable {
  std::vector<uint8_t> table{};
  uint32_t firstResult = IfTable::ERROR_INSUFFICIENT_BUFFER;
  std::deque<uint32_t> fillFailures{};
  int64_t reportedSize = -1;
  std::vector<std::vector<uint8_t>> sequence{};
  int calls = 0;
  int reads = 0;  // size calls

  uint32_t operator()(uint8_t* pIfTable, uint32_t* pdwSize, int32_t) {
    ++calls;
    if (!pIfTable && !sequence.empty())
      table = sequence[std::min<size_t>(++reads, sequence.size()) - 1];
    else if (!pIfTable)
      ++reads;
    if (firstResult == IfTable::ERROR_NOT_SUPPORTED) return firstResult;
    if (!pIfTable) {
      *pdwSize = static_cast<uint32_t>(reportedSize < 0 ? table.size() : reportedSize);
      return firstResult;
    }
    if (!fillFailures.empty()) {
      uint32_t result = fillFailures.front();
      fillFailures.pop_front();
      return result;
    }
    if (*pdwSize < table.size()) {
      *pdwSize = static_cast<uint32_t>(table.size());
      return IfTable::ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(pIfTable, table.data(), table.size());
    return IfTable::NO_ERROR;
  }
};
