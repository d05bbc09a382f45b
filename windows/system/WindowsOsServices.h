#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/OsServices.h"

// The operating-system services on Win32: the process environment, GetFileAttributesA, the
// program's own resources (FindResourceA/LoadResource), CreateFileA with OPEN_ALWAYS for the raw
// write (created when missing, never truncated), and CreateProcessA for the hidden start, which
// names its program by full path, so that the system searches for nothing, and hands the command
// line over as it stands. Paths are Windows paths as given.
class WindowsOsServices : public OsServices {
 public:
  WindowsOsServices() = default;
  WindowsOsServices(const WindowsOsServices&) = delete;
  WindowsOsServices& operator=(const WindowsOsServices&) = delete;
  ~WindowsOsServices() override;

  std::string Environ(const std::string& name) const override;
  // The attribute bits that the language run time knows: read-only 1, hidden 2, system 4,
  // directory 16, archive 32.
  int32_t GetAttr(const std::string& path) const override;
  std::vector<uint8_t> LoadResData(const std::string& name, const std::string& type) const override;
  int32_t OpenBinaryForWrite(const std::string& path) override;
  void Put(int32_t fileNumber, const std::vector<uint8_t>& data) override;
  // Closing a number that is not open does nothing.
  void Close(int32_t fileNumber) override;
  // The window style is the new process's show state: vbHide (0) hides its window, and gives a
  // console program no console window.
  int32_t Shell(const std::string& commandLine, int32_t windowStyle) override;

 private:
  std::map<int32_t, intptr_t> files_;  // file number → handle
};
