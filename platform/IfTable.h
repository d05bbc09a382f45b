#pragma once

// Names here are macros of <windows.h>: this header and windows/Win32.h never meet in one file.
#if defined(_WINDOWS_) || defined(WIREWATCH_WIN32_H)
#error "platform/IfTable.h and <windows.h> do not go in one file: see windows/Win32.h"
#endif
#define WIREWATCH_CLASHES_WITH_WINDOWS_H 1

#include <cstdint>
#include <functional>

// GetIfTable: fills a MIB_IFTABLE buffer: a 4-byte row count, then 860-byte MIB_IFROW rows,
// little-endian. With no buffer, or one too small, it reports the size needed in *pdwSize and
// returns 122; 0 on success; 50 where the table cannot be read on this system.
using GetIfTableFn = std::function<uint32_t(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder)>;

namespace IfTable {

constexpr uint32_t NO_ERROR = 0;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;

constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kRowSize = 860;

// Offsets of the MIB_IFROW fields within a row.
constexpr uint32_t kName = 0;  // 256 UTF-16 code units
constexpr uint32_t kNameUnits = 256;
constexpr uint32_t kIndex = 512;
constexpr uint32_t kType = 516;
constexpr uint32_t kMtu = 520;
constexpr uint32_t kSpeed = 524;
constexpr uint32_t kPhysAddrLen = 528;
constexpr uint32_t kPhysAddr = 532;  // 8 octets
constexpr uint32_t kPhysAddrSize = 8;
constexpr uint32_t kAdminStatus = 540;
constexpr uint32_t kOperStatus = 544;
constexpr uint32_t kLastChange = 548;
constexpr uint32_t kInOctets = 552;
constexpr uint32_t kInUcastPkts = 556;
constexpr uint32_t kInNUcastPkts = 560;
constexpr uint32_t kInDiscards = 564;
constexpr uint32_t kInErrors = 568;
constexpr uint32_t kInUnknownProtos = 572;
constexpr uint32_t kOutOctets = 576;
constexpr uint32_t kOutUcastPkts = 580;
constexpr uint32_t kOutNUcastPkts = 584;
constexpr uint32_t kOutDiscards = 588;
constexpr uint32_t kOutErrors = 592;
constexpr uint32_t kOutQLen = 596;
constexpr uint32_t kDescrLen = 600;
constexpr uint32_t kDescr = 604;  // 256 bytes of ANSI text
constexpr uint32_t kDescrSize = 256;

// dwType values (IF_TYPE_*)
constexpr uint32_t IF_TYPE_OTHER = 1;
constexpr uint32_t IF_TYPE_ETHERNET_CSMACD = 6;
constexpr uint32_t IF_TYPE_PPP = 23;
constexpr uint32_t IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr uint32_t IF_TYPE_IEEE80211 = 71;
constexpr uint32_t IF_TYPE_TUNNEL = 131;

// dwOperStatus values (MIB_IF_OPER_STATUS)
constexpr uint32_t MIB_IF_OPER_STATUS_NON_OPERATIONAL = 0;
constexpr uint32_t MIB_IF_OPER_STATUS_UNREACHABLE = 1;
constexpr uint32_t MIB_IF_OPER_STATUS_DISCONNECTED = 2;
constexpr uint32_t MIB_IF_OPER_STATUS_CONNECTING = 3;
constexpr uint32_t MIB_IF_OPER_STATUS_CONNECTED = 4;
constexpr uint32_t MIB_IF_OPER_STATUS_OPERATIONAL = 5;

// dwAdminStatus values
constexpr uint32_t MIB_IF_ADMIN_STATUS_UP = 1;
constexpr uint32_t MIB_IF_ADMIN_STATUS_DOWN = 2;

}  // namespace IfTable
