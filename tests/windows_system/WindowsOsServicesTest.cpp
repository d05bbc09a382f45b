#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/CommandLine.h"
#include "runtime/RuntimeError.h"
#include "support/ErrorOf.h"
#include "support/StartRecord.h"
#include "windows/system/WindowsOsServices.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next call opens it.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own in the user's temporary folder, removed afterwards.
class WindowsOsServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("wirewatch-os-" + std::to_string(_getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  WindowsOsServices os;
  fs::path dir;
};

TEST_F(WindowsOsServicesTest, EnvironmentVariables) {
  _putenv_s("WIREWATCH_TEST_VALUE", "C:\\WINDOWS\\");
  EXPECT_EQ(os.Environ("WIREWATCH_TEST_VALUE"), "C:\\WINDOWS\\");
  EXPECT_EQ(os.Environ("wirewatch_test_value"), "C:\\WINDOWS\\") << "names ignore case";
  // Setting an empty value removes the variable on Windows, so an unset name reads as an empty
  // string and raises no error.
  _putenv_s("WIREWATCH_TEST_VALUE", "");
  EXPECT_EQ(os.Environ("WIREWATCH_TEST_VALUE"), "");
  EXPECT_EQ(os.Environ("WIREWATCH_NEVER_SET"), "");
}

TEST_F(WindowsOsServicesTest, FileAttributes) {
  WriteAll(dir / "file", "x");
  // 16 is FILE_ATTRIBUTE_DIRECTORY; the mask is needed because other attribute bits may be set as
  // well.
  EXPECT_EQ(os.GetAttr(dir.string()) & 16, 16);
  EXPECT_EQ(os.GetAttr((dir / "file").string()) & 16, 0);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr((dir / "missing").string()); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr((dir / "missing\\deeper").string()); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.GetAttr(""); }), 53);
}

TEST_F(WindowsOsServicesTest, ResourceBytesAreTheEmbeddedFileExactly) {
  std::string file = ReadAll(WIREWATCH_DEVCON_TOOL);
  ASSERT_FALSE(file.empty()) << WIREWATCH_DEVCON_TOOL;
  std::vector<uint8_t> data = os.LoadResData("DEVCON.EXE", "CUSTOM");
  EXPECT_EQ(std::string(data.begin(), data.end()), file);
  EXPECT_EQ(os.LoadResData("devcon.exe", "custom").size(), file.size()) << "names ignore case";
  // An unknown name and an unknown type give the same number, so a caller cannot tell which of the
  // two was wrong.
  EXPECT_EQ(ErrorOf([&] { os.LoadResData("MISSING.EXE", "CUSTOM"); }), 326);
  EXPECT_EQ(ErrorOf([&] { os.LoadResData("DEVCON.EXE", "OTHER"); }), 326);
}

// Each picture of resources/ICON is an icon under its file name with an image of each size that
// Windows draws icons at (16, 20, 24 and 32 px the small icon at 100 to 200 %, 48 the large one
// at 150 %), and the 22 and 64 px ones: its group (type 14) is an icon directory of seven
// entries, 14 bytes each after the 6 of its head.
TEST_F(WindowsOsServicesTest, ThePicturesAreIconResourcesOfEverySize) {
  for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> group = os.LoadResData(name, "#14");
    ASSERT_EQ(group.size(), 6u + 7 * 14);
    EXPECT_EQ(std::vector<uint8_t>(group.begin(), group.begin() + 6),
              (std::vector<uint8_t>{0, 0, 1, 0, 7, 0}));
    std::set<int> sizes;
    for (size_t entry = 6; entry < group.size(); entry += 14) {
      EXPECT_EQ(group[entry], group[entry + 1]) << "square";
      sizes.insert(group[entry]);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 22, 24, 32, 48, 64}));
  }
}

TEST_F(WindowsOsServicesTest, BinaryWriteCreatesAndNeverTruncates) {
  WriteAll(dir / "existing", "ABCDEFGH");
  int32_t existing = os.OpenBinaryForWrite((dir / "existing").string());
  // Writing starts at the first byte and leaves the rest alone: two bytes over eight keep CDEFGH.
  os.Put(existing, {'x', 'y'});
  os.Close(existing);
  EXPECT_EQ(ReadAll(dir / "existing"), "xyCDEFGH");

  int32_t created = os.OpenBinaryForWrite((dir / "created").string());
  os.Put(created, {'1', '\0', '2'});
  os.Put(created, {'3'});
  os.Close(created);
  // The literal is split because \023 would be read as one octal escape, and the length 4 keeps
  // the string from ending at the NUL. The second Put went on where the first stopped.
  EXPECT_EQ(ReadAll(dir / "created"), std::string("1\0"
                                                  "23",
                                                  4));
}

TEST_F(WindowsOsServicesTest, BinaryWriteFailures) {
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite((dir / "missing\\file").string()); }), 75);
  EXPECT_EQ(ErrorOf([&] { os.OpenBinaryForWrite(""); }), 75);
  EXPECT_EQ(ErrorOf([&] { os.Put(99, {'x'}); }), 52);
  os.Close(99);  // does nothing
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The program by its full path, in its own folder, hidden and without a console window, with
// every argument whole as its C run time reads it.
TEST_F(WindowsOsServicesTest, ShellStartsTheNamedFileHiddenWithItsArgumentsWhole) {
  fs::path log = dir / "starts.log";
  _putenv_s("WIREWATCH_RECORD", log.string().c_str());
  fs::create_directories(dir / "tool folder");
  fs::copy_file(WIREWATCH_RECORD_START, dir / "tool folder" / "devcon.exe");
  const std::string tool = (dir / "tool folder" / "devcon.exe").string();
  const std::vector<std::string> args{"restart", R"(@PCI\%COMSPEC%^&|<>\3&1)", "a \"b\" c\\"};
  std::vector<std::string> line{tool};
  line.insert(line.end(), args.begin(), args.end());
  EXPECT_GT(os.Shell(JoinCommandLine(line), 0), 0);
  std::string expected = "show=0\tconsole=0\t" + (dir / "tool folder").string() + "\t" + tool;
  for (const std::string& a : args) expected += "\t" + a;
  EXPECT_EQ(RecordedStarts(log, 1, 20s), std::vector<std::string>{expected});
}

// A name that is not a full path is never searched for: not in the current folder, the folder of
// the program that starts it, or the path.
TEST_F(WindowsOsServicesTest, ShellStartsNothingThatIsNotNamedByItsFullPath) {
  fs::path log = dir / "starts.log";
  _putenv_s("WIREWATCH_RECORD", log.string().c_str());
  fs::copy_file(WIREWATCH_RECORD_START, dir / "devcon.exe");
  fs::copy_file(WIREWATCH_RECORD_START, dir / "devcon.com");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  _putenv_s("PATH", (dir.string() + ";" + path).c_str());
  for (const char* line : {"devcon restart @X", "devcon.exe restart @X", R"(.\devcon.exe x)",
                           R"(\devcon.exe x)", "C:devcon.exe x", " /C devcon restart @X", ""})
    EXPECT_EQ(ErrorOf([&] { os.Shell(line, 0); }), 53) << "line: " << line;
  fs::current_path(before);
  _putenv_s("PATH", path.c_str());
  EXPECT_EQ(ErrorOf([&] { os.Shell((dir / "missing.exe").string() + " x", 0); }), 53);
  EXPECT_EQ(RecordedStarts(log, 1, 2s), std::vector<std::string>{});
}

}  // namespace
