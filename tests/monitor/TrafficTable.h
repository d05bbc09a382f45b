#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/IfTable.h"
#include "support/IfTableBuilder.h"

// The interface table of one interface whose octet counters the test sets. Every read that
// fills a buffer serves the current counters and then moves them on by the per-read steps
// (modulo 2^32, as the counters wrap).
struct TrafficTable {
  uint32_t in = 0;
  uint32_t out = 0;
  uint32_t inPerRead = 0;
  uint32_t outPerRead = 0;
  int reads = 0;
  bool throws = false;
  bool notSupported = false;  // the table cannot be read on this system

  GetIfTableFn Fn() {
    return [this](uint8_t* buffer, uint32_t* size, int32_t order) {
      if (throws) throw std::runtime_error("table failed");
      if (notSupported) return IfTable::ERROR_NOT_SUPPORTED;
      ScriptedIfTable table;
      table.table = IfTableBuilder::Build({IfRow{.index = 1, .inOctets = in, .outOctets = out}});
      uint32_t result = table(buffer, size, order);
      if (buffer && result == IfTable::NO_ERROR) {
        ++reads;
        in += inPerRead;
        out += outPerRead;
      }
      return result;
    };
  }

  // Counters that the next reads serve, without steps.
  void Set(uint32_t received, uint32_t sent) {
    in = received;
    out = sent;
  }
};
