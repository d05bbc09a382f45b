#include <gtest/gtest.h>

#include "runtime/CommandLine.h"
#include "runtime/RuntimeError.h"
#include "support/ErrorOf.h"

namespace {

std::string Show(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += "[" + a + "]";
  return out;
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      // Quotes group, backslashes escape only before a quote.
      {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
      {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
      {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
      {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
      {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
      {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
      {R"(p \\server\share\)", {"p", R"(\\server\share\)"}},
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p "open to the end)", {"p", "open to the end"}},
      {"p \t a\t\tb  ", {"p", "a", "b"}},
      // The program: quotes only group, backslashes are plain.
      {R"("C:\Program Files\cmd.exe" /C x)", {R"(C:\Program Files\cmd.exe)", "/C", "x"}},
      {R"(C:\dir\"quo ted"\x.exe a)", {R"(C:\dir\quo ted\x.exe)", "a"}},
      {R"(C:\dir\ a)", {R"(C:\dir\)", "a"}},
      // An unset COMSPEC leaves the program empty.
      {R"( /C devcon restart "@NET\eth0")", {"", "/C", "devcon", "restart", R"(@NET\eth0)"}},
      {"", {""}},
      // What a POSIX shell would act on stays literal text.
      {R"(p a;b $(touch x) 'q r' `id` > out)",
       {"p", "a;b", "$(touch", "x)", "'q", "r'", "`id`", ">", "out"}},
      // A closing quote after a backslash is escaped: the argument runs to the end.
      {R"(p "@ROOT\NET\" x)", {"p", R"(@ROOT\NET" x)"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(SplitCommandLine(c.line)), Show(c.args)) << "line: " << c.line;
}

// Every argument comes back whole, whatever it holds; the program goes in quotes, so that a path
// with blanks stays one.
TEST(JoinCommandLine, WritesALineThatSplitsBackIntoTheSameArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{R"(C:\WINDOWS\system32\devcon.exe)", "restart", R"(@PCI\VEN_8086&DEV_100E\3&2)"},
       R"("C:\WINDOWS\system32\devcon.exe" restart @PCI\VEN_8086&DEV_100E\3&2)"},
      {{R"(C:\Program Files\x.exe)", "two words", ""},
       R"("C:\Program Files\x.exe" "two words" "")"},
      {{"p", R"(a"b)", R"(a\"b)", R"(a\\)", R"(a b\\)", R"(\")"},
       R"("p" "a\"b" "a\\\"b" a\\ "a b\\\\" "\\\"")"},
      {{"p", "%COMSPEC%", "^&|<>", "a\tb", "a\nb"}, "\"p\" %COMSPEC% ^&|<> \"a\tb\" \"a\nb\""},
      {{"p"}, R"("p")"},
  };
  for (const Case& c : cases) {
    const std::string line = JoinCommandLine(c.args);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(Show(SplitCommandLine(line)), Show(c.args)) << "line: " << line;
  }
}

TEST(JoinCommandLine, RefusesAProgramThatNoLineCanHold) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {""}, {R"(C:\a"b.exe)", "x"}})
    EXPECT_EQ(ErrorOf([&] { JoinCommandLine(args); }), 5) << Show(args);
}

}  // namespace
