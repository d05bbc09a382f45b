/*
 * Checks how text is reflowed for a message box: a single line break between plain lines becomes a
 * space, while blank lines, breaks next to indented lines and a final line feed stay.
 */
#include <gtest/gtest.h>

#include <string>

#include "windows/forms/Win32Message.h"

namespace {

TEST(Win32MessageTest, ABoxJoinsTheLinesOfEachParagraphAndKeepsListsAndBlankLines) {
  struct Case {
    std::string text;
    std::string box;
  } cases[] = {
      {"Usage: x\n\nOne two\nthree four.\nFive.\n\nOptions:\n  -h  help\n  -V  version\n",
       "Usage: x\n\nOne two three four. Five.\n\nOptions:\n  -h  help\n  -V  version\n"},
      {"kept in the file\n  ~/a/b\nor in another.\n",
       "kept in the file\n  ~/a/b\nor in another.\n"},
      {"no line feed at the end", "no line feed at the end"},
      {"a\nb", "a b"},
      {"\n\n", "\n\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Win32Message::BoxText(c.text), c.box) << c.text;
}

}  // namespace
