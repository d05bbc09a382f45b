// advapi32 under Wine under the registry contract, and what only Windows gives: its ANSI code
// page and its predefined roots on both bitnesses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "registry/hsReg.h"
#include "support/RegistryContract.h"
#include "windows/system/Kernel32.h"
#include "windows/system/WindowsRegistry.h"

namespace {

using namespace Registry;

// Wine 8, measured on both bitnesses.
RegistryTarget Advapi32UnderWine() {
  RegistryTarget target;
  target.name = "Advapi32UnderWine";
  target.make = [] { return std::make_shared<WindowsRegistry>(); };
  target.root = HKEY_CURRENT_USER;
  target.base = "Software\\Wirewatch tests";
  target.differs.valuesSortedByName = true;
  target.differs.subkeysSortedLowerCase = true;
  target.differs.acceptsDoubledBackslash = true;
  target.differs.accepts256CharacterNames = true;
  target.differs.appendsNulToBareString = true;
  target.differs.createsWithoutTheRight = true;
  target.differs.clearsTypeOnFailure = true;
  target.differs.clearsOutHandleOfBadHandle = true;
  target.differs.fillsBuffersOfTooLongName = true;
  return target;
}

INSTANTIATE_TEST_SUITE_P(Windows, RegistryContract, ::testing::Values(Advapi32UnderWine()),
                         RegistryTargetName);

// The text of the A functions is the system's ANSI code page, a single-byte one here: a byte
// that is no UTF-8 on its own comes back as the same single byte.
TEST_P(RegistryContract, TextIsInTheSystemAnsiCodePage) {
  EXPECT_NE(Kernel32::AnsiCodePage(), 65001u) << "the program must not run with UTF-8 as ANSI";
  hsReg reg(api);
  std::string text = "Verbindung \xE9\xFC";
  EXPECT_EQ(reg.SetValue(key, text, "Name"), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryValue(key, "Name"), text);
}

TEST_P(RegistryContract, PredefinedRootsReachWindowsOnBothBitnesses) {
  hsReg reg(api);
  int32_t software = reg.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
  EXPECT_NE(software, 0);
  reg.CloseKey(software);
}

}  // namespace
