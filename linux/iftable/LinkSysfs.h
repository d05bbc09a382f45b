#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "linux/iftable/LinkAttributes.h"

// What /sys/class/net tells about one interface, for the attributes rtnetlink does not carry
// and for reading the table where rtnetlink cannot be used. `sysClassNet` is the directory
// (normally /sys/class/net); an unusable name reads as absent.

// The speed in bits per second, as wide as the link's (sysfs gives Mbit/s: 100 Gbit/s and more
// pass 32 bits); 0 when the link does not know it (down, or a driver that reports -1 or nothing).
uint64_t LinkSpeed(const std::string& sysClassNet, const std::string& name);

// A Wi-Fi interface, which the kernel types as Ethernet.
bool IsWireless(const std::string& sysClassNet, const std::string& name);

// The index of `name`, which sysfs gives without the link lock; none when the interface is gone.
std::optional<int32_t> LinkIndexFromSysfs(const std::string& sysClassNet, const std::string& name);

// The attributes of `name` from its sysfs files; none when the interface is gone.
std::optional<LinkAttributes> LinkAttributesFromSysfs(const std::string& sysClassNet,
                                                      const std::string& name);
