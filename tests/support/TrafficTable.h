#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/IfCounters.h"
#include "platform/IfTable.h"
#include "support/IfTableBuilder.h"

// One interface whose 64-bit octet counters the test sets, served by the table (their low 32
// bits) and by the counter read alike. Every read that succeeds serves the current counters
// and then moves them on by the per-read steps.
struct TrafficTable {
  uint64_t in = 0;
  uint64_t out = 0;
  uint64_t inPerRead = 0;
  uint64_t outPerRead = 0;
  int reads = 0;
  bool throws = false;
  bool notSupported = false;  // the table cannot be read on this system

  GetIfTableFn Fn() {
    return [this](uint8_t* buffer, uint32_t* size, int32_t order) {
      Check();
      if (notSupported) return IfTable::ERROR_NOT_SUPPORTED;
      ScriptedIfTable table;
      table.table = IfTableBuilder::Build({IfRow{.index = 1,
                                                 .inOctets = static_cast<uint32_t>(in),
                                                 .outOctets = static_cast<uint32_t>(out)}});
      uint32_t result = table(buffer, size, order);
      if (buffer && result == IfTable::NO_ERROR) Served();
      return result;
    };
  }

  ReadIfCountersFn CountersFn() {
    return [this](IfCounterTable& table) {
      Check();
      if (notSupported) return IfTable::ERROR_NOT_SUPPORTED;
      table.counterBits = 64;
      table.rows = {IfCounterRow{.index = 1, .link = 1, .inOctets = in, .outOctets = out}};
      Served();
      return IfTable::NO_ERROR;
    };
  }

  // Counters that the next reads serve, without steps.
  void Set(uint64_t received, uint64_t sent) {
    in = received;
    out = sent;
  }

 private:
  void Check() const {
    if (throws) throw std::runtime_error("table failed");
  }
  void Served() {
    ++reads;
    in += inPerRead;
    out += outPerRead;
  }
};
