#pragma once

#include <cstdint>

#include "platform/IfCounters.h"

// GetIfTable of iphlpapi, as the core's GetIfTableFn: the buffer, the size and the result code
// go to and from Windows untouched (the 860-byte MIB_IFROW is the same on both bitnesses).
uint32_t WindowsGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);

// GetIfTable2, as the core's ReadIfCountersFn: the 64-bit octet counters and link speeds that
// the 32-bit table cuts short, each interface told apart by its LUID.
uint32_t WindowsReadIfCounters(IfCounterTable& table);
