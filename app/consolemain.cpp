// wirewatch.com, the console twin of wirewatch.exe beside it. A command prompt finds it first
// for "wirewatch" and, as it is a console program, waits for it: the usage and the version
// appear before the next prompt, and the status reaches %errorlevel%. The words are the
// program's own; without arguments it starts wirewatch.exe, the monitor, and ends at once.
#include <cstdio>
#include <string>

#include "app/ProgramArguments.h"
#include "windows/Win32.h"

namespace {

// wirewatch.exe from this program's own folder, by its full path; 0 when it started.
DWORD StartMonitor(std::wstring& path) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return GetLastError();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t dot = path.find_last_of(L".\\");
  if (dot != std::wstring::npos && path[dot] == L'.') path.resize(dot);
  path += L".exe";
  std::wstring line = L"\"" + path + L"\"";
  std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  if (folder.ends_with(L':')) folder += L'\\';  // a drive's root keeps its backslash
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Detached, in its own folder: it holds neither the prompt's console nor its current folder,
  // and closing the prompt leaves it running.
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      folder.c_str(), &startup, &process))
    return GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramArguments arguments(ProgramArguments::kWindowsStore,
                                   ProgramArguments::Conventions::Windows);
  if (auto reply = arguments.Answer(argc, argv)) {
    std::fputs(reply->text.c_str(), reply->error ? stderr : stdout);
    return reply->status;
  }
  std::wstring path;
  if (const DWORD error = StartMonitor(path)) {
    std::fprintf(stderr, "wirewatch: cannot start %ls (error %lu)\n", path.c_str(),
                 static_cast<unsigned long>(error));
    return 1;
  }
  return 0;
}
