#pragma once

#include <chrono>

// The wall clock now as an OLE date: days since 30 December 1899, the fraction the time of day.
inline double NowAsOleDate() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0 + 25569.0;
}
