#include "windows/system/WindowsOsServices.h"

#include "runtime/CommandLine.h"
#include "runtime/RuntimeError.h"
#include "windows/system/Kernel32.h"

namespace {

constexpr uint32_t kKnownAttributes = 1 | 2 | 4 | 16 | 32;

// The A functions take NUL-terminated text: a NUL would silently cut a name or path short.
bool HasNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

// A drive's root or a share's: a path that the system takes as it stands, with no search and no
// current folder or drive.
bool IsFullPath(const std::string& path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  return (path.size() > 3 && letter(path[0]) && path[1] == ':' && slash(path[2])) ||
         (path.size() > 2 && slash(path[0]) && slash(path[1]));
}

bool IsMissing(uint32_t error) {
  return error == Kernel32::kFileNotFound || error == Kernel32::kPathNotFound;
}

bool IsRefused(uint32_t error) {
  return error == Kernel32::kAccessDenied || error == Kernel32::kSharingViolation ||
         error == Kernel32::kWriteProtect;
}

}  // namespace

WindowsOsServices::~WindowsOsServices() {
  for (const auto& [number, file] : files_) Kernel32::CloseFile(file);
}

std::string WindowsOsServices::Environ(const std::string& name) const {
  if (name.empty()) Raise(ErrorNumber::InvalidProcedureCall);
  if (HasNul(name)) return {};
  return Kernel32::EnvironmentValue(name).value_or("");
}

int32_t WindowsOsServices::GetAttr(const std::string& path) const {
  if (path.empty() || HasNul(path)) Raise(ErrorNumber::FileNotFound);
  auto attributes = Kernel32::FileAttributes(path);
  if (attributes.error)
    Raise(IsMissing(attributes.error) ? ErrorNumber::FileNotFound
                                      : ErrorNumber::PathFileAccessError);
  return static_cast<int32_t>(attributes.value & kKnownAttributes);
}

std::vector<uint8_t> WindowsOsServices::LoadResData(const std::string& name,
                                                    const std::string& type) const {
  if (name.empty() || type.empty() || HasNul(name) || HasNul(type))
    Raise(ErrorNumber::ResourceNotFound);
  auto data = Kernel32::ResourceBytes(type, name);
  if (!data) Raise(ErrorNumber::ResourceNotFound);
  return std::vector<uint8_t>(data->begin(), data->end());
}

int32_t WindowsOsServices::OpenBinaryForWrite(const std::string& path) {
  if (path.empty() || HasNul(path)) Raise(ErrorNumber::PathFileAccessError);
  auto file = Kernel32::OpenForWrite(path);
  if (file.error)
    Raise(IsRefused(file.error) ? ErrorNumber::PermissionDenied : ErrorNumber::PathFileAccessError);
  int32_t number = 1;
  while (files_.contains(number)) ++number;
  files_[number] = file.value;
  return number;
}

void WindowsOsServices::Put(int32_t fileNumber, const std::vector<uint8_t>& data) {
  auto file = files_.find(fileNumber);
  if (file == files_.end()) Raise(ErrorNumber::BadFileNameOrNumber);
  if (Kernel32::WriteAll(file->second, data) != 0) Raise(ErrorNumber::PathFileAccessError);
}

void WindowsOsServices::Close(int32_t fileNumber) {
  auto file = files_.find(fileNumber);
  if (file == files_.end()) return;
  Kernel32::CloseFile(file->second);
  files_.erase(file);
}

int32_t WindowsOsServices::Shell(const std::string& commandLine, int32_t windowStyle) {
  if (HasNul(commandLine)) Raise(ErrorNumber::FileNotFound);
  const std::string program = SplitCommandLine(commandLine).front();
  if (!IsFullPath(program)) Raise(ErrorNumber::FileNotFound);
  auto started = Kernel32::StartProcess(program, commandLine, windowStyle);
  if (started.error) Raise(ErrorNumber::FileNotFound);
  return static_cast<int32_t>(started.value);
}
