#include "windows/system/Kernel32.h"

#include <algorithm>
#include <vector>

#include "windows/Win32.h"

namespace Kernel32 {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  std::string value(64, '\0');
  for (;;) {
    SetLastError(0);
    DWORD n = GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (n < value.size()) return value.substr(0, n);
    value.resize(n);  // n counts the NUL when the value did not fit
  }
}

Outcome<uint32_t> FileAttributes(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {0, GetLastError()};
  return {attributes, 0};
}

std::optional<std::span<const uint8_t>> ResourceBytes(const std::string& type,
                                                      const std::string& name) {
  HRSRC found = FindResourceA(nullptr, name.c_str(), type.c_str());
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::span<const uint8_t>(static_cast<const uint8_t*>(data),
                                  SizeofResource(nullptr, found));
}

Outcome<intptr_t> OpenForWrite(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, GetLastError()};
  return {reinterpret_cast<intptr_t>(file), 0};
}

uint32_t WriteAll(intptr_t file, std::span<const uint8_t> data) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), data.data(), chunk, &written, nullptr))
      return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data = data.subspan(written);
  }
  return 0;
}

void CloseFile(intptr_t file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

Outcome<uint32_t> StartProcess(const std::string& program, const std::string& commandLine,
                               int32_t showWindow) {
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');  // CreateProcessA may write into its command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showWindow);
  // Hidden, a console program gets no console window at all.
  const DWORD flags = showWindow == SW_HIDE ? CREATE_NO_WINDOW : 0;
  std::string folder = program.substr(0, program.find_last_of("\\/"));
  if (folder.ends_with(':')) folder += '\\';  // a drive's root keeps its backslash
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.c_str(), &startup, &process))
    return {0, GetLastError()};
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {process.dwProcessId, 0};
}

uint32_t AnsiCodePage() {
  return GetACP();
}

std::u32string AnsiToUtf32(std::string_view ansi) {
  const int size = static_cast<int>(ansi.size());
  std::wstring wide(
      static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), static_cast<int>(wide.size()));
  std::u32string text;
  for (size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000;
    text += pair ? 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00)
                 : unit;
  }
  return text;
}

std::string Utf32ToAnsi(std::u32string_view text) {
  std::wstring wide;
  for (char32_t c : text) {
    if (c < 0x10000) {
      wide += static_cast<wchar_t>(c);
    } else {
      wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  const int size = static_cast<int>(wide.size());
  std::string ansi(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0,
                                                           nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), static_cast<int>(ansi.size()),
                      nullptr, nullptr);
  return ansi;
}

}  // namespace Kernel32
