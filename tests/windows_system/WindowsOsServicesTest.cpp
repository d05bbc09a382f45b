#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  _putenv_s("WIREWATCH_TEST_VALUE", "");
  EXPECT_EQ(os.Environ("WIREWATCH_TEST_VALUE"), "");
  EXPECT_EQ(os.Environ("WIREWATCH_NEVER_SET"), "");
}

TEST_F(WindowsOsServicesTest, FileAttributes) {
  WriteAll(dir / "file", "x");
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
  EXPECT_EQ(ErrorOf([&] { os.LoadResData("MISSING.EXE", "CUSTOM"); }), 326);
  EXPECT_EQ(ErrorOf([&] { os.LoadResData("DEVCON.EXE", "OTHER"); }), 326);
}

// Each picture of resources/ICON is an icon of one 32 x 32 image under its file name: its group
// (type 14) is an icon directory of one entry.
TEST_F(WindowsOsServicesTest, ThePicturesAreIconResources) {
  for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> group = os.LoadResData(name, "#14");
    ASSERT_EQ(group.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(group.begin(), group.begin() + 8),
              (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 32, 32}));
  }
}

TEST_F(WindowsOsServicesTest, BinaryWriteCreatesAndNeverTruncates) {
  WriteAll(dir / "existing", "ABCDEFGH");
  int32_t existing = os.OpenBinaryForWrite((dir / "existing").string());
  os.Put(existing, {'x', 'y'});
  os.Close(existing);
  EXPECT_EQ(ReadAll(dir / "existing"), "xyCDEFGH");

  int32_t created = os.OpenBinaryForWrite((dir / "created").string());
  os.Put(created, {'1', '\0', '2'});
  os.Put(created, {'3'});
  os.Close(created);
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

TEST_F(WindowsOsServicesTest, ShellStartsTheCommandLineAsItStandsWithItsWindowHidden) {
  fs::path log = dir / "starts.log";
  _putenv_s("WIREWATCH_RECORD", log.string().c_str());
  std::string program = fs::path(WIREWATCH_RECORD_START).make_preferred().string();
  std::string line = "\"" + program + "\" /C devcon restart \"@PCI\\VEN_8086&DEV_100E\\3&1\"";
  EXPECT_GT(os.Shell(line, 0), 0);
  EXPECT_EQ(RecordedStarts(log, 1, 20s), std::vector<std::string>{"show=0 " + line});
}

TEST_F(WindowsOsServicesTest, ShellFailsWithFileNotFoundWhenNothingStarts) {
  EXPECT_EQ(ErrorOf([&] { os.Shell((dir / "missing.exe").string() + " /C x", 0); }), 53);
  EXPECT_EQ(ErrorOf([&] { os.Shell(" /C devcon restart \"@X\"", 0); }), 53) << "COMSPEC unset";
  EXPECT_EQ(ErrorOf([&] { os.Shell("", 0); }), 53);
}

}  // namespace
