#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The kernel32 calls behind the operating-system services, with fixed-width types. A failed call
// reports GetLastError()'s code; text is in the system's ANSI code page.
namespace Kernel32 {

// Win32 error codes that the services tell apart.
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kWriteProtect = 19;

template <typename T>
struct Outcome {
  T value{};
  uint32_t error = 0;  // 0: the call succeeded
};

// The variable's value; none when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);
Outcome<uint32_t> FileAttributes(const std::string& path);
// The bytes of this program's resource `name` of type `type`, for as long as the program runs.
std::optional<std::span<const uint8_t>> ResourceBytes(const std::string& type,
                                                      const std::string& name);
// Opens for writing, creating the file when missing and never truncating it.
Outcome<intptr_t> OpenForWrite(const std::string& path);
uint32_t WriteAll(intptr_t file, std::span<const uint8_t> data);
void CloseFile(intptr_t file);
// Starts the file `program`, a full path, with the command line as it stands and the program's
// folder as its current one, `showWindow` as its window state (SW_HIDE is 0), without waiting.
// The system searches for nothing. Gives the process id.
Outcome<uint32_t> StartProcess(const std::string& program, const std::string& commandLine,
                               int32_t showWindow);
// GetACP: the system's ANSI code page, which the A functions speak.
uint32_t AnsiCodePage();
// Text in the system's ANSI code page as code points, and back (a character the code page lacks
// becomes its default character, as in every A function).
std::u32string AnsiToUtf32(std::string_view ansi);
std::string Utf32ToAnsi(std::u32string_view text);

}  // namespace Kernel32
