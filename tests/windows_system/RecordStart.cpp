// record_start.exe: a program to start in place of another. It appends one line to the file that
// WIREWATCH_RECORD names, its fields apart by tabs: how it was asked to show its window, whether
// it has a console window, its current folder, the file it runs from, then its arguments as the
// C run time split them, "show=0<TAB>console=0<TAB>C:\dir\<TAB>C:\dir\devcon.exe<TAB>restart...".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows/Win32.h"

int main(int argc, char** argv) {
  const char* log = std::getenv("WIREWATCH_RECORD");
  if (!log) return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
  char folder[MAX_PATH] = "", module[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string line = "show=" + std::to_string(show) +
                     "\tconsole=" + (GetConsoleWindow() ? "1" : "0") + "\t" + folder + "\t" +
                     module;
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  line += "\n";
  // Appends are whole lines: one start, one write.
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
