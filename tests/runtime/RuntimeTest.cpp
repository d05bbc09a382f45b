/*
 * Puts the runtime helpers for numbers, text, collections and skipped errors through their
 * boundary values, each test on its own data without a fixture. ErrorOf turns a raised error into
 * its number. The text tests build on one another: the decoding tables fix what malformed UTF-8
 * becomes, and the last one takes the whole-text Utf32ToUtf8 and CutUtf8 as its measure, so look
 * at their own tests first when it fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/Collection.h"
#include "runtime/Narrow.h"
#include "runtime/NumberFormat.h"
#include "runtime/SkipMode.h"
#include "runtime/Text.h"
#include "support/ErrorOf.h"

namespace {

TEST(NumberFormat, GroupedPattern) {
  // Zero gives an empty text, not "0". The separator is a string of any length, put in between
  // groups of three digits and never after the sign. INT32_MIN is here because its magnitude does
  // not fit an int32_t.
  struct Case {
    int32_t value;
    const char* sep;
    const char* text;
  } cases[] = {
      {0, ",", ""},
      {7, ",", "7"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {-1000, ",", "-1,000"},
      {1234567890, ",", "1,234,567,890"},
      {1234567890, ".", "1.234.567.890"},
      {INT32_MIN, ",", "-2,147,483,648"},
      {INT32_MAX, ",", "2,147,483,647"},
      {123456, "\u202f", "123\u202f456"},
      {-12, ",", "-12"},
      {12345, ",", "12,345"},
      {-98765432, "\u00a0\u00a0", "-98\u00a0\u00a0765\u00a0\u00a0432"},
      {1234, "", "1234"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatGrouped(c.value, c.sep), c.text) << "value " << c.value;
}

TEST(NumberFormat, WholePatternRoundsHalvesAwayFromZero) {
  // The sign follows the value before rounding: -0.3 is below zero and gives "-0", while -0.0 is
  // not and gives "0".
  struct Case {
    double value;
    const char* text;
  } cases[] = {{100.0, "100"}, {5.5, "6"},       {0.4, "0"}, {0.5, "1"},   {2.5, "3"}, {-2.5, "-3"},
               {-1.4, "-1"},   {1000.0, "1000"}, {0.0, "0"}, {-0.3, "-0"}, {-0.0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatWhole(c.value), c.text) << "value " << c.value;
}

TEST(Narrow, OverflowIsErrorSix) {
  EXPECT_EQ(Narrow<int16_t>(int32_t{32767}), 32767);
  EXPECT_EQ(Narrow<int16_t>(int32_t{-32768}), -32768);
  EXPECT_EQ(ErrorOf([] { Narrow<int16_t>(int32_t{32768}); }), 6);
  EXPECT_EQ(ErrorOf([] { Narrow<uint8_t>(256); }), 6);
  EXPECT_EQ(ErrorOf([] { Narrow<int16_t>(40000.0); }), 6);
  // Both operands fit in 16 bits; their sum, 32768, does not.
  EXPECT_EQ(ErrorOf([] { CheckedAdd<int16_t>(32767, 1); }), 6);
  // The wrapping forms raise nothing: INT32_MIN - INT32_MAX is -4294967295, and adding 2^32 gives
  // 1.
  EXPECT_EQ(WrappingAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(WrappingSub(INT32_MIN, INT32_MAX), 1);
}

TEST(Text, TrimRemovesSpacesOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  // The length is explicit because a literal would end at its NUL, which Trim keeps like any other
  // character that is not a space.
  EXPECT_EQ(Trim(std::string(" \0 ", 3)), std::string("\0", 1));
  EXPECT_EQ(ErrorOf([] { Left("abc", -1); }), 5);
  EXPECT_EQ(Left("abc", 10), "abc");
}

TEST(Text, Utf16ToUtf8StopsAtZeroAndBound) {
  // The bound of 5 covers the "x", but the zero before it ends the text; a bound of 2 ends it
  // sooner.
  const char16_t units[] = {u'e', u't', u'h', 0, u'x'};
  EXPECT_EQ(Utf16ToUtf8(units, 5), "eth");
  EXPECT_EQ(Utf16ToUtf8(units, 2), "et");
  // 0xD83D and 0xDE00 pair up to U+1F600; 0xD800 has no partner and becomes U+FFFD.
  const char16_t accented[] = {u'\u00e9', 0xD83D, 0xDE00, 0xD800, 0};
  EXPECT_EQ(Utf16ToUtf8(accented, 5), "\u00e9\U0001F600\uFFFD");
}

TEST(Text, Utf8CodingAndCutting) {
  EXPECT_EQ(Utf32ToUtf8(U"a\u00e9\u202f\U0001F600"), "a\u00e9\u202f\U0001F600");
  EXPECT_EQ(Utf8ToUtf32("a\u00e9\u202f\U0001F600"), U"a\u00e9\u202f\U0001F600");
  // A sequence cut short gives one U+FFFD for each of its bytes. The literal is split because a
  // hex escape would take the "b" as another digit.
  EXPECT_EQ(Utf8ToUtf32("\xff"
                        "b\xe2\x80"),
            U"\uFFFDb\uFFFD\uFFFD");
  // The character takes bytes 2 to 4, so it needs room for 5.
  EXPECT_EQ(CutUtf8("ab\u202f", 4), "ab") << "a 3-byte character is not split";
  EXPECT_EQ(CutUtf8("ab\u202f", 5), "ab\u202f");
}

TEST(Text, MalformedUtf8DecodesAsReplacementCharacters) {
  // A sequence of full length with a forbidden value gives a single U+FFFD, unlike one cut short.
  // F4 90 80 80 would be 0x110000, one past the largest code point. After a bad continuation the
  // "(" is decoded for itself.
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string decoded;
  } cases[] = {
      {"overlong slash", "\xC0\xAF", U"\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
      {"bad continuation", "\xC3(", U"\uFFFD("},
      {"lone continuation", "a\x80", U"a\uFFFD"},
      {"largest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf32(c.bytes), c.decoded) << c.what;
  }
}

// Utf8ToUtf32 takes ASCII bytes itself and hands the rest to DecodeUtf8: both ways must agree,
// wherever a run of ASCII starts or ends.
TEST(Text, Utf8ToUtf32AgreesWithDecodeUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string decoded;
  } cases[] = {
      {"empty", "", U""},
      {"ASCII with NUL and DEL", std::string("a\0b\x7f", 4), std::u32string(U"a\0b\x7f", 4)},
      {"tooltip", "Bytes received: 1\u202f234\r\n", U"Bytes received: 1\u202f234\r\n"},
      {"invalid between ASCII",
       "a\xff\xfe"
       "b",
       U"a\uFFFD\uFFFDb"},
      {"truncated at the end", "ab\xe2\x80", U"ab\uFFFD\uFFFD"},
      {"truncated before ASCII",
       "\xf0\x9f\x98"
       "a",
       U"\uFFFD\uFFFD\uFFFDa"},
      {"surrogate then ASCII", "\xed\xb0\x80z", U"\uFFFDz"},
      {"continuation then NUL", std::string("\x80\0", 2), std::u32string(U"\uFFFD\0", 2)},
      {"four-byte then ASCII", "\xf0\x9f\x98\x80!", U"\U0001F600!"},
  };
  for (const Case& c : cases) {
    std::u32string oneByOne;
    // DecodeUtf8 moves `at` on itself; the loop ends only because each call takes at least one
    // byte.
    for (size_t at = 0; at < c.bytes.size();) oneByOne += DecodeUtf8(c.bytes, at);
    EXPECT_EQ(Utf8ToUtf32(c.bytes), c.decoded) << c.what;
    EXPECT_EQ(oneByOne, c.decoded) << c.what;
  }
}

// Utf32ToUtf8 sizes its text before it writes it: every length boundary, and code points that
// are no characters, which it writes all the same.
TEST(Text, Utf32ToUtf8WritesEveryLengthOfSequence) {
  // The rows sit on both sides of each change of length: 7F/80, 7FF/800 and FFFF/10000. Of a value
  // too large for four bytes the low 21 bits are written, so 0xFFFFFFFF gives F7 BF BF BF.
  struct Case {
    std::u32string text;
    std::string bytes;
  } cases[] = {
      {U"", ""},
      {std::u32string(U"a\0", 2), std::string("a\0", 2)},
      {U"\x7f\x80", "\x7f\xc2\x80"},
      {U"\x7ff\x800", "\xdf\xbf\xe0\xa0\x80"},
      {U"\xffff\U00010000", "\xef\xbf\xbf\xf0\x90\x80\x80"},
      {U"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
      {std::u32string(1, char32_t{0xD800}), "\xed\xa0\x80"},
      {std::u32string(1, char32_t{0x110000}), "\xf4\x90\x80\x80"},
      {std::u32string(1, char32_t{0xFFFFFFFF}), "\xf7\xbf\xbf\xbf"},
  };
  // For the empty text, text[0] is the terminating zero, which a string allows to be read.
  for (const Case& c : cases)
    EXPECT_EQ(Utf32ToUtf8(c.text), c.bytes) << "from U+" << std::hex << uint32_t(c.text[0]);
}

// Written into a room of any size, the text is the whole text cut between characters.
TEST(Text, Utf32ToUtf8IntoARoomStopsBeforeACharacterThatDoesNotFit) {
  // Characters of 1, 1, 2, 3, 4 and 1 bytes, 12 in all. In a room of 6 the first three fit and end
  // at 4, since the next would need 7.
  const std::u32string text = std::u32string(U"a\0\u00e9\u202f", 4) + U"\U0001F600b";
  const std::string whole = Utf32ToUtf8(text);
  for (size_t room = 0; room <= whole.size() + 1; ++room) {
    std::string bytes(room, '\x7f');
    // The call returns the bytes written, and the resize drops the unused filler; 0x7F does not
    // occur in the text, so a gap would show.
    bytes.resize(Utf32ToUtf8(text, bytes));
    EXPECT_EQ(bytes, CutUtf8(whole, room)) << "room " << room;
  }
}

TEST(Collection, PositionsAndKeys) {
  // Positions start at 1, and keys match in any case. A key already in use raises 457, a position
  // or key not found raises 5.
  Collection<int> c;
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(ErrorOf([&] { c.Item(1); }), 5);
  c.Add(10);
  c.Add(20, "b");
  c.Add(30);
  EXPECT_EQ(c.Item(1), 10);
  EXPECT_EQ(c.Item("B"), 20);
  EXPECT_EQ(ErrorOf([&] { c.Item(0); }), 5);
  EXPECT_EQ(ErrorOf([&] { c.Item(4); }), 5);
  EXPECT_EQ(ErrorOf([&] { c.Item("a"); }), 5);
  EXPECT_EQ(ErrorOf([&] { c.Add(40, "b"); }), 457);
  // Later entries move down, so 20 is now first.
  c.Remove(1);
  EXPECT_EQ(c.Item(1), 20);
  EXPECT_EQ(c.Count(), 2);
  int sum = 0;
  for (int v : c) sum += v;
  EXPECT_EQ(sum, 50);
}

// Keys are kept apart from the values, and only as far as the last keyed entry.
TEST(Collection, KeysFollowTheirEntriesThroughRemovals) {
  Collection<int> c;
  c.Add(1);
  c.Add(2);
  c.Add(3, "c");
  c.Add(4);
  c.Add(5, "e");
  // Removing an entry without a key moves the keyed ones, "c" from position 3 to 2, and the keys
  // must move along.
  c.Remove(1);
  EXPECT_EQ(c.Item("c"), 3);
  EXPECT_EQ(c.Item("E"), 5);
  c.Remove("c");
  EXPECT_EQ(c.Item(2), 4);
  EXPECT_EQ(ErrorOf([&] { c.Item("c"); }), 5);
  // The key is free again once its entry is gone.
  c.Add(6, "c");
  c.Remove(c.Count());
  // Takes the position that 6 had, and must not inherit its key.
  c.Add(7);
  EXPECT_EQ(ErrorOf([&] { c.Item("c"); }), 5) << "the key went with its entry";
  EXPECT_EQ(ErrorOf([&] { c.Add(8, "E"); }), 457);
  std::vector<int> values;
  for (int v : c) values.push_back(v);
  // The 8 is absent: an Add refused for its key leaves the collection unchanged.
  EXPECT_EQ(values, (std::vector<int>{2, 4, 5, 7}));
}

TEST(SkipMode, FailingStatementIsAbandonedAndFailingTestPasses) {
  int reached = 0;
  int target = 1;
  // Raise comes before the assignment, so `target` keeps its 1; the 2 only gives the expression a
  // value to assign.
  Skip([&] { target = (Raise(ErrorNumber::Overflow), 2); });
  Skip([&] { ++reached; });
  EXPECT_EQ(target, 1);
  EXPECT_EQ(reached, 1);
  // A condition that raises counts as true, so the guarded branch would run. The return type is
  // spelled out because the lambda has no return statement.
  EXPECT_TRUE(SkipTest([]() -> bool { Raise(ErrorNumber::InvalidProcedureCall); }));
  EXPECT_FALSE(SkipTest([] { return false; }));
}

}  // namespace
