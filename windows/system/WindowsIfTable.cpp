#include "windows/system/WindowsIfTable.h"

#include "windows/Win32.h"
// after <windows.h>: the IP definitions of Winsock, which the MIB_IF_ROW2 types need first
#include <winsock2.h>
#include <ws2ipdef.h>
// then the interface tables
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <limits>

static_assert(sizeof(MIB_IFROW) == 860 && offsetof(MIB_IFTABLE, table) == 4,
              "the core reads the table in the 32-bit MIB_IFTABLE layout");
static_assert(sizeof(ULONG) == sizeof(uint32_t));

uint32_t WindowsGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
  return ::GetIfTable(reinterpret_cast<PMIB_IFTABLE>(pIfTable), reinterpret_cast<PULONG>(pdwSize),
                      bOrder);
}

namespace {

// A speed the interface does not know reads as all ones.
uint64_t KnownSpeed(ULONG64 speed) {
  return speed == std::numeric_limits<ULONG64>::max() ? 0 : speed;
}

}  // namespace

uint32_t WindowsReadIfCounters(IfCounterTable& table) {
  PMIB_IF_TABLE2 rows = nullptr;
  const DWORD result = ::GetIfTable2(&rows);
  if (result != NO_ERROR) return result;
  table.counterBits = 64;
  table.rows.clear();
  for (ULONG i = 0; i < rows->NumEntries; ++i) {
    const MIB_IF_ROW2& row = rows->Table[i];
    table.rows.push_back(IfCounterRow{
        .index = row.InterfaceIndex,
        .link = row.InterfaceLuid.Value,
        .inOctets = row.InOctets,
        .outOctets = row.OutOctets,
        .speed = std::max(KnownSpeed(row.ReceiveLinkSpeed), KnownSpeed(row.TransmitLinkSpeed)),
    });
  }
  ::FreeMibTable(rows);
  return NO_ERROR;
}
