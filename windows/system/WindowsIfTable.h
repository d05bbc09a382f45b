#pragma once

#include <cstdint>

// GetIfTable of iphlpapi, as the core's GetIfTableFn: the buffer, the size and the result code
// go to and from Windows untouched (the 860-byte MIB_IFROW is the same on both bitnesses).
uint32_t WindowsGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);
