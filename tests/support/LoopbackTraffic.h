#pragma once

#include <cstdint>

// Sends `bytes` in 1000-byte UDP datagrams from 127.0.0.1 to a socket of its own on 127.0.0.1
// and receives them all, through the platform's sockets (tests/windows/ on Winsock,
// tests/linux_iftable/ on POSIX). Returns false when a socket call fails.
bool SendLoopbackTraffic(uint32_t bytes);
