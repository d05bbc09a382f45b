#pragma once

#include <cstdint>

// Sends `bytes` in UDP datagrams from 127.0.0.1 to a socket of its own on 127.0.0.1 and receives
// them all, through Winsock. Returns false when a socket call fails.
bool SendLoopbackTraffic(uint32_t bytes);
