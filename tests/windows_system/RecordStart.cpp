// record_start.exe: a program to start in place of the command processor. It appends one line to
// the file that WIREWATCH_RECORD names: how it was asked to show its window, then its whole
// command line as Windows gave it, "show=0 C:\...\record_start.exe /C devcon restart "@X"".
#include <cstdio>
#include <cstdlib>

#include "windows/Win32.h"

int main() {
  const char* log = std::getenv("WIREWATCH_RECORD");
  if (!log) return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
  // Appends are whole lines: one start, one write.
  char line[4096];
  int n = std::snprintf(line, sizeof line, "show=%d %s\n", show, GetCommandLineA());
  if (n < 0 || n >= static_cast<int>(sizeof line)) return 3;
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(file);
  return 0;
}
