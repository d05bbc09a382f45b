#pragma once

#include <cstdint>
#include <string>

#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"
#include "linux/iftable/LinkSnapshot.h"
#include "platform/IfTable.h"

// One MIB_IFROW of the interface table, written in place: `row` holds IfTable::kRowSize bytes.
class LinkRow {
 public:
  explicit LinkRow(uint8_t* row) : row_(row) {}

  // The whole row: what is shown of the link, then its counters.
  void Write(const LinkShown& link, const LinkCounters& counters);

  // dwSpeed is 32 bits: a speed beyond 4.29 Gbit/s reads as its largest value there, never as a
  // wrapped one.
  void Attributes(const LinkAttributes& link, uint32_t ifType, uint64_t speed,
                  const std::string& description);
  void OperStatus(uint32_t status, uint32_t lastChange);
  void Counters(const LinkCounters& counters);

 private:
  void Put(uint32_t offset, uint32_t value);

  uint8_t* row_;
};
