#pragma once

#include <cstdint>

// GetIfTable over the live system (rtnetlink link statistics, sysfs speed).
uint32_t LinuxGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder);
