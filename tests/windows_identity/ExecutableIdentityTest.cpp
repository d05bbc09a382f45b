/*
 * Checks the built programs from the outside, as Windows sees them: each test runs once per row of
 * kExecutables and compares what the file holds with that row. The PE header is read from the raw
 * bytes, the version resource through the version API, and the manifest by mapping the file as
 * data. None of the programs is started. The helpers for the two resources return a text in
 * parentheses when they find nothing, which then shows up in the failed comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "windows/Win32.h"

namespace {

namespace fs = std::filesystem;

struct Executable {
  const char* path;
  const char* file;
  const char* description;
  bool windows;  // a program of the graphical subsystem, which draws windows of its own
};

// The file name is both the expected OriginalFilename and the source of the test's name, so it
// must stay unique and contain a dot.
const Executable kExecutables[] = {
    {WIREWATCH_PROGRAM, "wirewatch.exe", "Wirewatch network-traffic monitor", true},
    {WIREWATCH_CONSOLE_TWIN, "wirewatch.com",
     "Wirewatch network-traffic monitor, for the command line", false},
    {WIREWATCH_DEVCON, "devcon.exe", "Wirewatch device console tool", false},
};

// GoogleTest finds this by argument-dependent lookup and names the file in its messages instead of
// dumping the struct's bytes.
void PrintTo(const Executable& executable, std::ostream* out) {
  *out << executable.file;
}

std::string Bytes(const char* path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExecutableIdentityTest : public ::testing::TestWithParam<Executable> {};

// Vista (6.0) is the oldest Windows the programs run on: an older one refuses the file.
TEST_P(ExecutableIdentityTest, ThePeHeaderNamesVistaAndTheSubsystem) {
  const std::string file = Bytes(GetParam().path);
  ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  // Copied out rather than cast in place, since a string's bytes carry no alignment promise for
  // the struct.
  std::memcpy(&dos, file.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // This is the header layout of the test's own bitness. The fields compared below lie at the same
  // offsets in 32-bit and 64-bit headers, so a program of the other bitness reads correctly too.
  IMAGE_NT_HEADERS nt;
  ASSERT_LE(static_cast<size_t>(dos.e_lfanew) + sizeof nt, file.size());
  std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  const IMAGE_OPTIONAL_HEADER& optional = nt.OptionalHeader;
  EXPECT_EQ(optional.MajorSubsystemVersion, 6);
  EXPECT_EQ(optional.MinorSubsystemVersion, 0);
  EXPECT_EQ(optional.MajorOperatingSystemVersion, 6);
  EXPECT_EQ(optional.MinorOperatingSystemVersion, 0);
  EXPECT_EQ(optional.Subsystem,
            GetParam().windows ? IMAGE_SUBSYSTEM_WINDOWS_GUI : IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

std::string VersionText(const std::vector<char>& block, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  // Only this one language and code page table is searched; a string stored under another comes
  // back as "(none)".
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value)
    return "(none)";
  // The length counts the closing NUL, which is dropped: "devcon.exe" is reported as 11 and gives
  // 10 characters. A length of 0 must not be decremented, as it is unsigned.
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST_P(ExecutableIdentityTest, TheVersionResourceSaysWhatItIsAndWhichVersion) {
  const DWORD size = GetFileVersionInfoSizeA(GetParam().path, nullptr);
  ASSERT_GT(size, 0u) << GetLastError();
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(GetParam().path, 0, size, block.data()));
  EXPECT_EQ(VersionText(block, "ProductName"), "Wirewatch");
  EXPECT_EQ(VersionText(block, "ProductVersion"), WIREWATCH_VERSION);
  EXPECT_EQ(VersionText(block, "FileVersion"), WIREWATCH_VERSION);
  EXPECT_EQ(VersionText(block, "FileDescription"), GetParam().description);
  EXPECT_EQ(VersionText(block, "LegalCopyright"), WIREWATCH_COPYRIGHT);
  EXPECT_EQ(VersionText(block, "OriginalFilename"), GetParam().file);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root block is the fixed, binary part of the resource. The pointer leads into block, which
  // must outlive its use.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionLS));
  // Only a prefix is compared, because numbers has four parts where the version text may have
  // fewer: 1.2.3 would match 1.2.3.0.
  EXPECT_EQ(numbers.substr(0, std::strlen(WIREWATCH_VERSION)), WIREWATCH_VERSION) << numbers;
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

std::string Manifest(const char* path) {
  // Mapped as data, the file runs no code and may be of another bitness than the test.
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "(not loaded)";
  std::string text = "(none)";
  if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
    if (HGLOBAL loaded = LoadResource(module, found))
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  FreeLibrary(module);
  return text;
}

TEST_P(ExecutableIdentityTest, TheManifestAsksForTheStartersRightsAndNamesVistaTo11) {
  const std::string manifest = Manifest(GetParam().path);
  for (const char* part : {
           R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
           "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       })
    EXPECT_NE(manifest.find(part), std::string::npos) << part << " missing from:\n" << manifest;
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos) << manifest;
  // Nothing may follow the closing tag, not even padding; this also fails on the placeholder
  // texts, which the check above would let through.
  EXPECT_TRUE(manifest.ends_with("</assembly>\n")) << manifest;
}

// The program with windows scales itself, per monitor where Windows can, else at the system's
// DPI; the console programs draw nothing and say nothing of it.
TEST_P(ExecutableIdentityTest, OnlyTheProgramWithWindowsIsDpiAware) {
  const std::string manifest = Manifest(GetParam().path);
  const char* parts[] = {
      R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
      R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, system</dpiAwareness>)",
  };
  // Works both ways: each part must be present in the program with windows and absent from the
  // others. A console program without a manifest would pass here, but fails the manifest test
  // above.
  for (const char* part : parts)
    EXPECT_EQ(manifest.find(part) != std::string::npos, GetParam().windows) << part << " in:\n"
                                                                            << manifest;
}

INSTANTIATE_TEST_SUITE_P(Built, ExecutableIdentityTest, ::testing::ValuesIn(kExecutables),
                         [](const ::testing::TestParamInfo<Executable>& param) {
                           std::string name = param.param.file;
                           // GoogleTest allows no dot in a parameter name, so wirewatch.exe
                           // becomes wirewatch_exe, still distinct from wirewatch_com. Only the
                           // first dot is replaced.
                           name[name.find('.')] = '_';
                           return name;
                         });

}  // namespace
