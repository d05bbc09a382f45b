#include "windows/system/WindowsIfTable.h"

#include "windows/Win32.h"
// after <windows.h>
#include <iphlpapi.h>

static_assert(sizeof(MIB_IFROW) == 860 && offsetof(MIB_IFTABLE, table) == 4,
              "the core reads the table in the 32-bit MIB_IFTABLE layout");
static_assert(sizeof(ULONG) == sizeof(uint32_t));

uint32_t WindowsGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
  return ::GetIfTable(reinterpret_cast<PMIB_IFTABLE>(pIfTable), reinterpret_cast<PULONG>(pdwSize),
                      bOrder);
}
