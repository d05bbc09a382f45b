#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/iftable/LinkCounters.h"

// The interfaces and counters of /proc/net/dev (or the file at `path`), in the file's order;
// none when the file cannot be read. Lines that do not parse are left out.
std::optional<std::vector<std::pair<std::string, LinkCounters>>> ReadProcNetDev(
    const std::string& path);
