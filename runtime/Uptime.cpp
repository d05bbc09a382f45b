/*
 * Turns the steady clock's reading into wrapping 32-bit hundredths of a second.
 */
#include "runtime/Uptime.h"

#include <chrono>

uint32_t UptimeCs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
}
