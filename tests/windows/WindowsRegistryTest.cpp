#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "registry/hsReg.h"
#include "windows/Kernel32.h"
#include "windows/WindowsRegistry.h"

namespace {

using namespace Registry;

// Each test works below a key of its own in HKEY_CURRENT_USER and removes it afterwards.
class WindowsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::string("Software\\Wirewatch tests\\") + info->name();
    reg.DeleteKey(HKEY_CURRENT_USER, path + "\\Sub");
    reg.DeleteKey(HKEY_CURRENT_USER, path);
    key = reg.CreateKey(HKEY_CURRENT_USER, path);
    ASSERT_NE(key, 0) << path;
  }
  void TearDown() override {
    reg.CloseKey(key);
    reg.DeleteKey(HKEY_CURRENT_USER, path + "\\Sub");
    reg.DeleteKey(HKEY_CURRENT_USER, path);
  }

  std::shared_ptr<WindowsRegistry> api = std::make_shared<WindowsRegistry>();
  hsReg reg{api};
  std::string path;
  int32_t key = 0;
};

std::vector<std::pair<std::string, std::string>> Sorted(const std::vector<hsRetVal>& values) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const hsRetVal& v : values) out.emplace_back(v.ValueName(), v.ValueContent());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(WindowsRegistryTest, ValuesAndKeysRoundTripThroughAdvapi32) {
  EXPECT_EQ(reg.SetValue(key, "Local Area Connection", "Name"), ERROR_SUCCESS);
  EXPECT_EQ(reg.SetValueLong(key, 1, "ShowIcon"), ERROR_SUCCESS);
  EXPECT_EQ(reg.SetValueLong(key, -2, "Negative"), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryValue(key, "Name"), "Local Area Connection");
  EXPECT_EQ(reg.QueryValueLong(key, "ShowIcon"), 1);
  EXPECT_EQ(reg.QueryValueLong(key, "Negative"), -2);

  // Windows enumerates values in creation order, Wine by name: both give the same set. Contents
  // are read as text, whose last byte is the NUL: a 4-byte integer shows 3 of its bytes.
  std::vector<hsRetVal> values;
  reg.EnumValue(key, values);
  std::vector<std::pair<std::string, std::string>> expected{
      {"Name", "Local Area Connection"},
      {"Negative", std::string("\xFE\xFF\xFF", 3)},
      {"ShowIcon", std::string("\x01\x00\x00", 3)}};
  EXPECT_EQ(Sorted(values), expected);

  int32_t sub = reg.CreateKey(key, "Sub");
  ASSERT_NE(sub, 0);
  reg.CloseKey(sub);
  EXPECT_EQ(reg.EnumKey(key), std::vector<std::string>{"Sub"});
  EXPECT_EQ(reg.DeleteValue(key, "Name"), ERROR_SUCCESS);
  // A failed query leaves buffer and size alone: the 255-byte buffer less its last byte.
  EXPECT_EQ(reg.QueryValue(key, "Name"), std::string(254, '\0'));
  EXPECT_EQ(reg.DeleteKey(key, "Sub"), ERROR_SUCCESS);
  EXPECT_EQ(reg.OpenKey(key, "Sub"), 0);
}

// The text of the A functions is the system's ANSI code page, a single-byte one here: a byte
// that is no UTF-8 on its own comes back as the same single byte.
TEST_F(WindowsRegistryTest, TextIsInTheSystemAnsiCodePage) {
  EXPECT_NE(Kernel32::AnsiCodePage(), 65001u) << "the program must not run with UTF-8 as ANSI";
  std::string text = "Verbindung \xE9\xFC";
  EXPECT_EQ(reg.SetValue(key, text, "Name"), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryValue(key, "Name"), text);
}

TEST_F(WindowsRegistryTest, PredefinedRootsReachWindowsOnBothBitnesses) {
  int32_t software = reg.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
  EXPECT_NE(software, 0);
  reg.CloseKey(software);
}

struct Failure {
  const char* what;
  int32_t result;
  int32_t expected;
};

// Registry failures come back with Windows' own codes and out-parameters.
TEST_F(WindowsRegistryTest, FailuresPassThroughWithTheirCodes) {
  ASSERT_EQ(reg.SetValue(key, "0123456789", "Ten"), ERROR_SUCCESS);
  int32_t untouched = 0x1234;
  uint32_t size = 4;
  char small[4];
  char name[32];
  uint32_t nameLength = sizeof name;
  const Failure cases[] = {
      {"open a missing key", api->RegOpenKeyExA(key, "Missing", 0, KEY_READ, &untouched),
       ERROR_FILE_NOT_FOUND},
      {"close a handle that is none", api->RegCloseKey(0x7ffff0), ERROR_INVALID_HANDLE},
      {"query into too small a buffer",
       api->RegQueryValueExA(key, "Ten", nullptr, nullptr, reinterpret_cast<uint8_t*>(small),
                             &size),
       ERROR_MORE_DATA},
      {"query a missing value",
       api->RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, nullptr),
       ERROR_FILE_NOT_FOUND},
      {"enumerate past the last key",
       api->RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
       ERROR_NO_MORE_ITEMS},
      {"delete a missing value", api->RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND},
  };
  for (const Failure& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(size, 11u) << "the size needed, NUL included";
  // Windows sets the out-handle of a failed open to 0; Wine leaves it alone.
  EXPECT_TRUE(untouched == 0 || untouched == 0x1234) << untouched;
}

}  // namespace
