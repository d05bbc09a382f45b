#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OsServices.h"

// The operating-system services on POSIX. A Windows-style path names the same POSIX path with
// '/' in place of '\'. Shell splits its command line by the Windows rules and starts the
// program, named by its full path, directly, never through a shell and never searched for:
// detached in its own session, its standard streams on /dev/null, and never left as a zombie of
// this process.
class LinuxOsServices : public OsServices {
 public:
  LinuxOsServices() = default;
  LinuxOsServices(const LinuxOsServices&) = delete;
  LinuxOsServices& operator=(const LinuxOsServices&) = delete;
  ~LinuxOsServices() override;

  std::string Environ(const std::string& name) const override;
  // vbDirectory (16) for a directory, vbReadOnly (1) for a file nobody may write, else vbNormal.
  int32_t GetAttr(const std::string& path) const override;
  std::vector<uint8_t> LoadResData(const std::string& name, const std::string& type) const override;
  // New files get mode 0755 (less the umask): the one file the program writes is a tool to run.
  // A symbolic link as the last component is refused, so a dangling link cannot redirect the
  // write to a file of the link's choosing.
  int32_t OpenBinaryForWrite(const std::string& path) override;
  void Put(int32_t fileNumber, const std::vector<uint8_t>& data) override;
  // Closing a number that is not open does nothing.
  void Close(int32_t fileNumber) override;
  // Returns the started program's process id. The window style has no meaning here: no process
  // started this way has a window of its own.
  int32_t Shell(const std::string& commandLine, int32_t windowStyle) override;

  static std::string PosixPath(std::string_view windowsPath);

 private:
  std::map<int32_t, int> files_;  // file number → descriptor
};
