#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramArguments.h"

namespace {

std::string FirstLine(const std::string& text) {
  // Without a line break, find gives npos and the whole text is the first line.
  return text.substr(0, text.find('\n'));
}

const ProgramArguments kArguments(ProgramArguments::kLinuxStore);

TEST(ProgramArgumentsTest, NoArgumentsStartTheMonitor) {
  // The vector holds the arguments without the program's name; argv starts with it, so a count of
  // 1 means no arguments too.
  EXPECT_FALSE(kArguments.Answer(std::vector<std::string>{}).has_value());
  const char* argv[] = {"wirewatch", nullptr};
  EXPECT_FALSE(kArguments.Answer(1, argv).has_value());
}

TEST(ProgramArgumentsTest, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    auto reply = kArguments.Answer({option});
    ASSERT_TRUE(reply) << option;
    EXPECT_EQ(reply->status, 0) << option;
    EXPECT_FALSE(reply->error) << option;
    EXPECT_EQ(reply->text, kArguments.Usage()) << option;
  }
  for (const char* option : {"--version", "-V"}) {
    auto reply = kArguments.Answer({option});
    ASSERT_TRUE(reply) << option;
    EXPECT_EQ(reply->status, 0) << option;
    EXPECT_FALSE(reply->error) << option;
    EXPECT_EQ(FirstLine(reply->text), std::string("wirewatch ") + WIREWATCH_VERSION) << option;
  }
}

TEST(ProgramArgumentsTest, TheUsageSaysWhatItIsHowItIsWorkedAndWhereItKeepsItsStore) {
  const std::string usage = kArguments.Usage();
  for (const char* part :
       {"Usage: wirewatch [--help | --version]", "notification area", "Double-click the icon",
        "click the window", "\"Bytes\" label", "registry.sqlite3", "WIREWATCH_REGISTRY"})
    EXPECT_NE(usage.find(part), std::string::npos) << part << " missing from:\n" << usage;
  const std::string windows = ProgramArguments(ProgramArguments::kWindowsStore).Usage();
  EXPECT_NE(windows.find("HKEY_LOCAL_MACHINE"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("WIREWATCH_REGISTRY"), std::string::npos) << windows;
}

// A console of 80 columns shows every line as it is, on both platforms.
TEST(ProgramArgumentsTest, TheUsageFitsAConsoleOf80Columns) {
  for (const ProgramArguments& arguments :
       {kArguments, ProgramArguments(ProgramArguments::kWindowsStore,
                                     ProgramArguments::Conventions::Windows)}) {
    const std::string usage = arguments.Usage();
    for (size_t at = 0, end; at < usage.size(); at = end + 1) {
      end = usage.find('\n', at);
      EXPECT_LE(end - at, 76u) << usage.substr(at, end - at);
    }
    EXPECT_TRUE(usage.ends_with("\n"));
  }
}

// /?, -? and /help are help where Windows programs take them so; elsewhere they are refused.
TEST(ProgramArgumentsTest, WindowsHelpWordsAreHelpOnWindowsOnly) {
  const ProgramArguments windows(ProgramArguments::kWindowsStore,
                                 ProgramArguments::Conventions::Windows);
  for (const char* option : {"/?", "-?", "/help", "/HELP", "--help", "-h"}) {
    auto reply = windows.Answer({option});
    ASSERT_TRUE(reply) << option;
    EXPECT_EQ(reply->status, 0) << option;
    EXPECT_EQ(reply->text, windows.Usage()) << option;
    EXPECT_NE(reply->text.find("-h, --help, /?"), std::string::npos) << reply->text;
  }
  for (const char* option : {"/?", "-?", "/help"}) {
    auto reply = kArguments.Answer({option});
    ASSERT_TRUE(reply) << option;
    EXPECT_EQ(reply->status, 2) << option;
  }
  EXPECT_EQ(kArguments.Usage().find("/?"), std::string::npos) << kArguments.Usage();
  EXPECT_EQ(windows.Answer({"/?", "/?"})->status, 2);
}

// Everything else is refused on stderr: the complaint, then where to read more (GNU's words).
TEST(ProgramArgumentsTest, AnythingElseIsRefusedInOneLineAndStatus2) {
  const std::string longArgument(100000, 'x');
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const Case cases[] = {
      {{"--bogus"}, "wirewatch: unknown argument \"--bogus\""},
      {{""}, "wirewatch: unknown argument \"\""},
      {{"-v"}, "wirewatch: unknown argument \"-v\""},
      {{"--help=1"}, "wirewatch: unknown argument \"--help=1\""},
      {{"-platform", "xcb"}, "wirewatch: unknown argument \"-platform\""},
      {{"--help", "stray"}, "wirewatch: unknown argument \"stray\""},
      {{"--help", "--version"}, "wirewatch: takes one option at most, not 2"},
      {{"--version", "--version", "--version"}, "wirewatch: takes one option at most, not 3"},
      {{"tab\there", "\xC3\xA9"}, "wirewatch: unknown argument \"tab\\x09here\""},
      {{longArgument},
       "wirewatch: unknown argument \"" + std::string(40, 'x') + "\"... (100000 bytes)"},
  };
  for (const Case& c : cases) {
    auto reply = kArguments.Answer(c.arguments);
    ASSERT_TRUE(reply) << c.complaint;
    EXPECT_EQ(reply->status, 2) << c.complaint;
    EXPECT_TRUE(reply->error) << c.complaint;
    EXPECT_EQ(FirstLine(reply->text), c.complaint);
    EXPECT_EQ(reply->text.substr(reply->text.find('\n') + 1),
              "Try 'wirewatch --help' for more information.\n")
        << c.complaint;
  }
}

TEST(ProgramArgumentsTest, QuotingShowsEveryByteSafely) {
  // The quote and the backslash are escaped as well, so an escape in the output cannot be mistaken
  // for text that was in the argument.
  EXPECT_EQ(ProgramArguments::Quoted("a\"b\\c\x1B\x7F\xFF"), "\"a\\x22b\\x5Cc\\x1B\\x7F\\xFF\"");
  // Forty bytes still fit whole; the forty-first brings the cut and the full length.
  EXPECT_EQ(ProgramArguments::Quoted(std::string(40, 'y')), "\"" + std::string(40, 'y') + "\"");
  EXPECT_EQ(ProgramArguments::Quoted(std::string(41, 'y')),
            "\"" + std::string(40, 'y') + "\"... (41 bytes)");
}

}  // namespace
