#pragma once

#include <cstdint>

// The system up-time in hundredths of a second, the unit of the interface table's dwLastChange:
// the steady clock, which counts from boot. It wraps after 497 days, as the table's field does.
uint32_t UptimeCs();
