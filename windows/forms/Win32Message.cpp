/*
 * Writes a text to a standard stream or the parent's console, and falls back to a message box when
 * there is neither or when the write fails.
 */
#include "windows/forms/Win32Message.h"

#include "windows/Win32.h"

namespace {

// A standard handle can be null, invalid or no longer open; GetFileType reports the last case as
// FILE_TYPE_UNKNOWN.
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Where the text goes as a stream; null when there is none.
HANDLE Stream(bool error) {
  const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  if (HANDLE given = GetStdHandle(which); Usable(given)) return given;
  // CONOUT$ can be opened only by a process that has a console, so attaching comes first.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
  HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

}  // namespace

void Win32Message::Show(const std::string& text, bool error) {
  if (HANDLE stream = Stream(error)) {
    DWORD written = 0;
    if (WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return;
  }
  MessageBoxA(nullptr, text.c_str(), "Wirewatch",
              MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}
