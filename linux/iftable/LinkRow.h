#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"
#include "platform/IfTable.h"

// One MIB_IFROW of the interface table, kept per link: the fields that follow the link's
// attributes are written when they change. The counters change on every read and are written
// straight into the table's copy of the row.
class LinkRow {
 public:
  void Attributes(const LinkAttributes& link, uint32_t ifType, uint32_t speed,
                  const std::string& description);
  void OperStatus(uint32_t status, uint32_t lastChange);
  static void Counters(uint8_t* row, const LinkCounters& counters);
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  void Put(uint32_t offset, uint32_t value);

  std::array<uint8_t, IfTable::kRowSize> bytes_{};
};
