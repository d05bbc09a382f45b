#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"

// The network interfaces that sysfs lists, as the network-card mirror sees them.
class SysfsInterfaces {
 public:
  explicit SysfsInterfaces(DescriptionSources sources) : sources_(std::move(sources)) {}

  // The interfaces with a device behind them, in interface-index order; one whose index cannot
  // be read comes last.
  std::vector<std::string> WithDevice() const;
  // The interface's index, when sysfs gives one.
  std::optional<int64_t> Index(const std::string& ifname) const;

 private:
  DescriptionSources sources_;
};
