#include <gtest/gtest.h>

#include <string>

#include "runtime/AnsiCodePage.h"
#include "windows/system/Kernel32.h"
#include "windows/system/WindowsAnsiCodePage.h"

namespace {

// Wine's system code page here is 1252; the cases hold in every code page that has the
// no-break space, as the locales that group digits with it do.
class WindowsAnsiCodePageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Kernel32::AnsiCodePage() != 1252) GTEST_SKIP() << "code page " << Kernel32::AnsiCodePage();
    InstallSystemAnsiCodePage();
  }
  void TearDown() override { AnsiCodePage::Install(nullptr, nullptr); }
};

TEST_F(WindowsAnsiCodePageTest, LocaleSeparatorsKeepTheirCharacterIntoTheTooltip) {
  // GetLocaleInfoA gives a French separator as the single byte 0xA0.
  const std::string total =
      "1\xA0"
      "234\xA0"
      "567";
  const std::u32string characters = AnsiCodePage::ToUnicode(total);
  EXPECT_EQ(characters,
            U"1\u00A0"
            U"234\u00A0"
            U"567");
  char field[64];
  const size_t written = AnsiCodePage::FromUnicode(characters, field);
  EXPECT_EQ(std::string(field, written), total);
}

TEST_F(WindowsAnsiCodePageTest, CharactersBeyondTheBasicPlaneAndMissingOnes) {
  EXPECT_EQ(Kernel32::Utf32ToAnsi(U"\u20AC"), "\x80");
  EXPECT_EQ(Kernel32::AnsiToUtf32("\x80"), U"\u20AC");
  // Wine gives a default character for each half of the surrogate pair.
  const std::string missing = Kernel32::Utf32ToAnsi(U"\U0001F600");
  EXPECT_TRUE(!missing.empty() && missing.find_first_not_of('?') == std::string::npos)
      << "expected the code page's default character, got \"" << missing << '"';
  EXPECT_EQ(Kernel32::AnsiToUtf32(std::string("a\0b", 3)), std::u32string(U"a\0b", 3));
}

}  // namespace
