// GetIfTable of iphlpapi under Wine under the interface-table contract.
#include <gtest/gtest.h>

#include "support/IfTableContract.h"
#include "support/LoopbackTraffic.h"
#include "windows/system/WindowsIfTable.h"

namespace {

// Wine 8, measured on both bitnesses: the table of the host's links, named by the device path
// that Windows gives them, the rows in the host's order, the loopback row without an address
// or a speed; a fill leaves *pdwSize as the caller gave it.
IfTableTarget IphlpapiUnderWine() {
  IfTableTarget target;
  target.name = "IphlpapiUnderWine";
  target.make = [] { return GetIfTableFn(WindowsGetIfTable); };
  target.sendLoopback = SendLoopbackTraffic;
  target.differs.leavesUnusedAddressOctets = true;
  return target;
}

INSTANTIATE_TEST_SUITE_P(Windows, IfTableContract, ::testing::Values(IphlpapiUnderWine()),
                         IfTableTargetName);

}  // namespace
