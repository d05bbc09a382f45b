#include <gtest/gtest.h>

#include <string>

#include "runtime/AnsiCodePage.h"

namespace {

// A double-byte code page of the shape that East Asian systems have: ASCII as it is, every
// other character a lead byte and a trail byte.
std::string DoubleByte(std::u32string_view text) {
  std::string bytes;
  for (char32_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else {
      bytes += '\x81';
      bytes += '\x40';
    }
  }
  return bytes;
}

std::u32string Widened(std::string_view ansi) {
  std::u32string text;
  for (char c : ansi) text += static_cast<unsigned char>(c);
  return text;
}

// What the code page makes of `text` in `room` bytes.
std::string FromUnicode(std::u32string_view text, size_t room) {
  std::string bytes(room, '\0');
  bytes.resize(AnsiCodePage::FromUnicode(text, bytes));
  return bytes;
}

class AnsiCodePageTest : public testing::Test {
 protected:
  void TearDown() override { AnsiCodePage::Install(nullptr, nullptr); }
};

TEST_F(AnsiCodePageTest, Utf8UntilThePlatformInstallsAnother) {
  EXPECT_EQ(AnsiCodePage::ToUnicode("1\xC2\xA0"
                                    "234"),
            U"1\u00A0"
            U"234");
  // Two bytes of the no-break space do not fit after "1" in two bytes: it is left out whole.
  EXPECT_EQ(FromUnicode(U"1\u00A0"
                        U"234",
                        2),
            "1");
  EXPECT_EQ(FromUnicode(U"1\u00A0"
                        U"234",
                        64),
            "1\xC2\xA0"
            "234");
}

TEST_F(AnsiCodePageTest, InstalledCodePageConvertsAndIsCutBetweenCharacters) {
  AnsiCodePage::Install(Widened, DoubleByte);
  EXPECT_EQ(AnsiCodePage::ToUnicode("1\xA0"
                                    "2"),
            U"1\u00A0"
            U"2");
  EXPECT_EQ(FromUnicode(U"a\u00E9b", 64),
            "a\x81\x40"
            "b");
  EXPECT_EQ(FromUnicode(U"a\u00E9b", 2), "a") << "a lead byte without its trail";
  EXPECT_EQ(FromUnicode(std::u32string_view(U"a\0b", 3), 64), std::string("a\0b", 3));
}

}  // namespace
