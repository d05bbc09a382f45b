#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The operating-system services of the language run time. Paths are Windows-style (`\`
// separators); a platform without them maps them to its own. Failures are run-time errors.
class OsServices {
 public:
  virtual ~OsServices() = default;

  // Environ: the variable's value, empty text when it is not set.
  virtual std::string Environ(const std::string& name) const = 0;

  // GetAttr: the file's attributes; FileNotFound (53) or PathFileAccessError (75) when the path
  // cannot be queried. A directory has attributes as much as a file does.
  virtual int32_t GetAttr(const std::string& path) const = 0;

  // LoadResData: the bytes of the program's resource `name` of `type`; ResourceNotFound (326).
  virtual std::vector<uint8_t> LoadResData(const std::string& name,
                                           const std::string& type) const = 0;

  // Opens `path` for writing raw bytes: created when missing, never truncated, writes start at
  // its first byte. Returns a file number; PathFileAccessError (75) or PermissionDenied (70).
  virtual int32_t OpenBinaryForWrite(const std::string& path) = 0;
  // Writes `data` at the file's current position; BadFileNameOrNumber (52) for an unknown number.
  virtual void Put(int32_t fileNumber, const std::vector<uint8_t>& data) = 0;
  virtual void Close(int32_t fileNumber) = 0;

  // Shell: starts `commandLine` as a new process with a hidden window, without waiting for it.
  // Its first word is the program's full path (runtime/CommandLine.h writes such lines): nothing
  // is searched for, not in the current folder, the program's own or the path, and no command
  // processor reads the line. Returns the process identifier; FileNotFound (53) when the program
  // is not named by a full path or nothing could be started.
  virtual int32_t Shell(const std::string& commandLine, int32_t windowStyle) = 0;
};

namespace ShellWindowStyles {
constexpr int32_t vbHide = 0;
}
