#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/IfTable.h"

// Where the implementations of GetIfTable differ, as measured here; Windows has not been asked.
struct IfTableDifferences {
  bool namesAreLinkNames = false;    // wszName is the link's own name ("lo"), not a device path
  bool rowsInIndexOrder = false;     // rows come by dwIndex without being asked to sort
  bool sizesAFilledTable = false;    // a fill into a larger buffer sets *pdwSize to what it used
  uint32_t loopbackSpeed = 0;        // dwSpeed of the loopback row
  uint32_t loopbackAddressSize = 0;  // dwPhysAddrLen of the loopback row (all zero octets)
  bool leavesUnusedAddressOctets = false;  // bPhysAddr past dwPhysAddrLen keeps what the buffer
                                           // held, where the others write zeros
};

// One implementation of GetIfTable for the contract suite: how to make it, how to make loopback
// traffic on the system it reads, and how it differs.
struct IfTableTarget {
  std::string name;
  std::function<GetIfTableFn()> make;
  // Sends `bytes` from 127.0.0.1 to 127.0.0.1 and receives them all; false when it cannot.
  std::function<bool(uint32_t bytes)> sendLoopback;
  IfTableDifferences differs;
};

inline void PrintTo(const IfTableTarget& target, std::ostream* out) {
  *out << target.name;
}

std::string IfTableTargetName(const ::testing::TestParamInfo<IfTableTarget>& info);

// One MIB_IFROW of a read table, by field.
struct IfTableRow {
  std::vector<uint8_t> bytes;

  uint32_t Field(uint32_t offset) const;
  std::u16string Name() const;         // up to its terminating zero
  std::string Description() const;     // dwDescrLen bytes of bDescr
  bool NameTerminated() const;         // a zero unit within wszName
  bool DescriptionTerminated() const;  // a zero byte at bDescr[dwDescrLen], inside bDescr
};

// The contract suite over GetIfTable (tests/contract/IfTableContract.cpp); each platform's tests
// instantiate it for their implementation:
//   INSTANTIATE_TEST_SUITE_P(Name, IfTableContract, ::testing::Values(IfTableTarget{...}),
//                            IfTableTargetName);
class IfTableContract : public ::testing::TestWithParam<IfTableTarget> {
 protected:
  void SetUp() override;

  const IfTableDifferences& Differs() const { return GetParam().differs; }
  // The size call, then the fill call into a buffer of that size; both must succeed.
  std::vector<IfTableRow> Read(int32_t order = 0);
  // The one row of type software loopback; the case fails without it.
  IfTableRow Loopback(const std::vector<IfTableRow>& rows);

  GetIfTableFn table;
};
