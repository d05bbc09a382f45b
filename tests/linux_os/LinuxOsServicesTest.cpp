/*
 * Runs LinuxOsServices against the real system: environment variables, file attributes, embedded
 * resources, binary writes and starting programs. Failures are compared as numbers, which ErrorOf
 * takes from the call it is given. The fixture hands each test a temporary directory, and most
 * paths go in with '\' separators. The Shell tests start a generated script and read back the
 * record it leaves, since the started process is not theirs to wait for. The umask, PATH and
 * current folder belong to the whole process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "linux/system/LinuxOsServices.h"
#include "resources/Resources.h"
#include "runtime/RuntimeError.h"
#include "support/ErrorOf.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The same path as the behaviour spells it, with '\' separators.
std::string WindowsStyle(const fs::path& p) {
  std::string s = p.string();
  // The leading slash is turned too: /tmp/a becomes \tmp\a, an absolute path without a single '/'.
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// No child of this process is left, running or zombie.
bool NoChildLeft() {
  // With WNOHANG a running child gives 0 and a zombie gives its pid, so only a failure with ECHILD
  // proves that there is none.
  return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class LinuxOsServicesTest : public ::testing::Test {
 protected:
  // A program that records its arguments, session, pid and standard streams, one per line,
  // into log.<pid> (written whole, then renamed, so that a reader never sees half of it).
  fs::path Recorder() {
    fs::path script = dir / "rec";
    // The descriptors are looked up before the braces send stdout to the log, or fd1 would name
    // the log itself. The arguments are printed before `set` replaces them. The stat line is cut
    // after its last ')', because the program name in parentheses may hold spaces; what is left
    // starts with state, parent, group and session, so $4 is the session.
    WriteFile(script,
              "#!/bin/sh\n"
              "log=" +
                  (dir / "log").string() +
                  ".$$\n"
                  "fd0=$(readlink /proc/$$/fd/0) fd1=$(readlink /proc/$$/fd/1)"
                  " fd2=$(readlink /proc/$$/fd/2)\n"
                  "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
                  "  stat=$(cat /proc/$$/stat); set -- ${stat##*) }\n"
                  "  echo \"pid:$$\"; echo \"sid:$4\"\n"
                  "  echo \"fd0:$fd0\"; echo \"fd1:$fd1\"; echo \"fd2:$fd2\"\n"
                  "} > \"$log.tmp\" && mv \"$log.tmp\" \"$log\"\n",
              fs::perms::owner_all);
    return script;
  }

  // The record of the started process, waiting for the process to write it.
  std::string RecordOf(int32_t pid) {
    fs::path log = dir / ("log." + std::to_string(pid));
    // Up to 1000 waits of 10 ms, about ten seconds. The file's existence is the signal, as waitpid
    // cannot be used on a process that is no child.
    for (int i = 0; i < 1000 && !fs::exists(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadAll(log);
  }

  // dir is initialised from temp, so temp has to be declared first.
  TempDir temp{"ww-os"};
  fs::path dir = temp.path();
  LinuxOsServices os;
};

TEST_F(LinuxOsServicesTest, EnvironReadsTheVariableAsItIs) {
  setenv("WW_TEST_VALUE", "C:\\WINDOWS\\", 1);
  unsetenv("WW_TEST_UNSET");
  EXPECT_EQ(os.Environ("WW_TEST_VALUE"), "C:\\WINDOWS\\");
  EXPECT_EQ(os.Environ("WW_TEST_UNSET"), "");
  EXPECT_EQ(os.Environ("ww_test_value"), "");  // POSIX names keep their case
  // The 15 bytes are the 13 of the name, a NUL and an X. Cut at the NUL, the name would find the
  // variable set above.
  EXPECT_EQ(os.Environ(std::string("WW_TEST_VALUE\0X", 15)), "");
  EXPECT_EQ(ErrorOf([&] { os.Environ(""); }), 5);
}

TEST_F(LinuxOsServicesTest, GetAttrOfFilesDirectoriesAndErrors) {
  WriteFile(dir / "file", "x", fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(dir / "ro", "x", fs::perms::owner_read);
  // A link to itself is there but never resolves, which is expected as 75 below, apart from the 53
  // of a missing file.
  fs::create_symlink(dir / "loop", dir / "loop");

  EXPECT_EQ(os.GetAttr(WindowsStyle(dir)), 16);
  EXPECT_EQ(os.GetAttr(WindowsStyle(dir / "file")), 0);
  EXPECT_EQ(os.GetAttr((dir / "file").string()), 0);
  // Apart from its name, this file differs from the one above only in the owner's write bit, which
  // turns 0 into 1.
  EXPECT_EQ(os.GetAttr(WindowsStyle(dir / "ro")), 1);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(WindowsStyle(dir / "missing")); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(WindowsStyle(dir / "file" / "below")); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(""); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(WindowsStyle(dir / "loop")); }), 75);
  // A NUL must not cut the path down to the directory before it.
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(dir.string() + std::string("\0x", 2)); }), 53);
}

TEST_F(LinuxOsServicesTest, LoadResDataGivesTheEmbeddedBytes) {
  auto embedded = FindResource("CUSTOM", "DEVCON.EXE");
  ASSERT_TRUE(embedded);
  // Name and type come in the opposite order to FindResource and in lower case, so the lookup must
  // not depend on case.
  std::vector<uint8_t> bytes = os.LoadResData("devcon.exe", "custom");
  EXPECT_EQ(bytes, std::vector<uint8_t>(embedded->begin(), embedded->end()));
  EXPECT_EQ(ErrorOf([&] { os.LoadResData("NOPE.EXE", "CUSTOM"); }), 326);
}

TEST_F(LinuxOsServicesTest, BinaryWriteCreatesOrOverwritesFromTheFirstByte) {
  // A new file's mode depends on the umask. With 022 set here, the mode expected below is 0755
  // whatever umask the tests were started with.
  mode_t old = umask(022);
  int32_t created = os.OpenBinaryForWrite(WindowsStyle(dir / "new"));
  os.Put(created, {'a', 'b'});
  os.Put(created, {'c'});
  os.Close(created);
  umask(old);
  EXPECT_EQ(ReadAll(dir / "new"), "abc");
  EXPECT_EQ(fs::status(dir / "new").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);

  // Opening does not truncate: two bytes written over ten leave the other eight, and the file
  // keeps its 0600 instead of taking a new file's mode.
  WriteFile(dir / "old", "0123456789", fs::perms::owner_read | fs::perms::owner_write);
  int32_t existing = os.OpenBinaryForWrite(WindowsStyle(dir / "old"));
  os.Put(existing, {'A', 'B'});
  os.Close(existing);
  EXPECT_EQ(ReadAll(dir / "old"), "AB23456789");
  EXPECT_EQ(fs::status(dir / "old").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LinuxOsServicesTest, BinaryWriteErrors) {
  // Creating a file through a dangling link would make its target, so the test also looks that the
  // target is still missing.
  fs::create_symlink(dir / "target", dir / "dangling");
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite(WindowsStyle(dir / "dangling")); }), 75);
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite(WindowsStyle(dir)); }), 75);
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite(WindowsStyle(dir / "no" / "file")); }), 75);
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite(""); }), 75);
  EXPECT_EQ(ErrorOf([&] { os.Put(0, {'x'}); }), 52);
  // Closing a number that is not open is expected to raise nothing, unlike writing to one, which
  // gives 52.
  EXPECT_EQ(ErrorOf([&] { os.Close(7); }), 0);

  int32_t first = os.OpenBinaryForWrite(WindowsStyle(dir / "one"));
  int32_t second = os.OpenBinaryForWrite(WindowsStyle(dir / "two"));
  EXPECT_NE(first, second);
  // Closing one file must end only its own number: the write to the second still has to arrive.
  os.Close(first);
  EXPECT_EQ(ErrorOf([&] { os.Put(first, {'x'}); }), 52);
  os.Put(second, {'2'});
  os.Close(second);
  EXPECT_EQ(ReadAll(dir / "one"), "");
  EXPECT_EQ(ReadAll(dir / "two"), "2");
}

TEST_F(LinuxOsServicesTest, ShellStartsTheProgramDetachedWithLiteralArguments) {
  fs::path rec = Recorder();
  // A shell would run what stands after ';', in $( ) and in backquotes, and touch would leave the
  // file pwned. Here spaces split and double quotes group, nothing more, so `$(touch` and the path
  // after it arrive as two arguments.
  int32_t pid = os.Shell(WindowsStyle(rec) + R"( /C devcon restart "@NET\eth0" a;b $(touch )" +
                             (dir / "pwned").string() + ") `id`",
                         0);
  EXPECT_TRUE(NoChildLeft());
  // A session id equal to the pid shows that the program leads a session of its own, and that
  // Shell returned the program's pid rather than that of a process in between.
  std::string expected =
      "arg:/C\narg:devcon\narg:restart\narg:@NET\\eth0\narg:a;b\narg:$(touch\n"
      "arg:" +
      (dir / "pwned").string() +
      ")\narg:`id`\n"
      "pid:" +
      std::to_string(pid) + "\nsid:" + std::to_string(pid) +
      "\nfd0:/dev/null\nfd1:/dev/null\nfd2:/dev/null\n";
  EXPECT_EQ(RecordOf(pid), expected);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// Only a full path starts a program: a bare or relative name is never looked up, not in PATH
// and not in the current folder, where anyone may have put a program of that name.
TEST_F(LinuxOsServicesTest, ShellNeverSearchesForTheProgram) {
  Recorder();
  // Copied before setenv, which may invalidate the pointer that getenv gave.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  fs::path before = fs::current_path();
  // The script now lies both in the current folder and first in PATH, so a lookup in either place
  // would find it and start it.
  fs::current_path(dir);
  for (const char* line : {"rec \"two words\"", ".\\rec x", "rec"}) {
    EXPECT_EQ(ErrorOf([&] { os.Shell(line, 0); }), 53) << "line: " << line;
    EXPECT_TRUE(NoChildLeft()) << "line: " << line;
  }
  fs::current_path(before);
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(fs::exists(dir / "log"));
}

TEST_F(LinuxOsServicesTest, ShellFailsWithFileNotFoundAndLeavesNoChild) {
  WriteFile(dir / "plain", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  // The folder and the file without execute permission exist but cannot be run. The last line
  // names a script that can, followed by a space, an a, a NUL and a b, so only the NUL can make it
  // fail.
  const std::string cases[] = {
      WindowsStyle(dir / "missing") + " /C x",
      WindowsStyle(dir) + " /C x",
      WindowsStyle(dir / "plain") + " /C x",
      "ww-no-such-program-anywhere /C x",
      R"( /C devcon restart "@NET\eth0")",  // COMSPEC unset
      "",
      WindowsStyle(Recorder()) + std::string(" a\0b", 4),
  };
  for (const std::string& line : cases) {
    EXPECT_EQ(ErrorOf([&] { os.Shell(line, 0); }), 53) << "line: " << line;
    // A child made for a start that then failed must have been waited for by the time Shell
    // reports the error.
    EXPECT_TRUE(NoChildLeft()) << "line: " << line;
  }
  EXPECT_FALSE(fs::exists(dir / "log"));
}

}  // namespace
