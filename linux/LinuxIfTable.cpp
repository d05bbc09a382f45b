#include "linux/LinuxIfTable.h"

#include "platform/IfTable.h"

// Not read from the kernel yet.
uint32_t LinuxGetIfTable(uint8_t*, uint32_t*, int32_t) { return IfTable::ERROR_NOT_SUPPORTED; }
