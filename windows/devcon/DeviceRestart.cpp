/*
 * Asks a device's class installer for a property change and reports the outcome. Run goes in a
 * fixed order: rule out a 32-bit process on 64-bit Windows, make a device list, open the device in
 * it, attach the change parameters, call the installer, then read whether a reboot is wanted. A
 * step that fails ends the run through Failed, which joins the step's description to the text of
 * the error code.
 */
#include "windows/devcon/DeviceRestart.h"

// clang-format off
#include "windows/Win32.h"
#include <setupapi.h>  // after it
// clang-format on

#include <cstdio>

namespace {

// Setup API errors that the system's message table may not know.
constexpr DWORD kErrorInWow64 = 0xE0000235;
constexpr DWORD kErrorNoSuchDevinst = 0xE000020B;

// The code comes as an argument so that callers read GetLastError right after the failing call,
// before building the message can change it.
DeviceRestart::Outcome Failed(const char* step, DWORD error) {
  DeviceRestart::Outcome outcome;
  outcome.error = error;
  outcome.message = std::string(step) + ": " + DeviceRestart::ErrorText(error);
  return outcome;
}

// A 32-bit tool on 64-bit Windows cannot change devices (the class installer answers
// ERROR_IN_WOW64); it is told before anything is tried.
bool InWow64() {
  BOOL wow64 = FALSE;
  // A failed query counts as no, so Run then goes on and leaves the answer to the installer.
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

class DeviceInfoSet {
 public:
  // The list starts empty and tied to no device class; opening a device by its ID puts it in.
  DeviceInfoSet() : set_(SetupDiCreateDeviceInfoList(nullptr, nullptr)) {}
  ~DeviceInfoSet() {
    if (Valid()) SetupDiDestroyDeviceInfoList(set_);
  }
  // A copy would destroy the same list twice.
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  // The Setup API reports a failed list with INVALID_HANDLE_VALUE, not with null.
  bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
  HDEVINFO Get() const { return set_; }

 private:
  HDEVINFO set_;
};

}  // namespace

std::string DeviceRestart::ErrorText(uint32_t error) {
  // Some Setup API calls fail without setting one (Wine's stubs among them).
  if (error == 0) return "failed, and the system gave no reason";
  char* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast of &text;
  // LocalFree must release it. Inserts are ignored because no arguments are passed for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text) result.assign(text, length);
  if (text) LocalFree(text);
  // System messages end in a line break, which would separate the text from the number added
  // below.
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  // These wordings step in where the system has no text, giving for example "no such device
  // instance (error 0xE000020B)".
  if (result.empty() && error == kErrorInWow64)
    result = "a 32-bit tool cannot change devices on 64-bit Windows";
  if (result.empty() && error == kErrorNoSuchDevinst) result = "no such device instance";
  char number[32];
  std::snprintf(number, sizeof number, "error 0x%08lX", static_cast<unsigned long>(error));
  return result.empty() ? number : result + " (" + number + ")";
}

DeviceRestart::Outcome DeviceRestart::Run(const std::string& instanceId) {
  if (InWow64()) return Failed("cannot restart the device", kErrorInWow64);
  DeviceInfoSet set;
  if (!set.Valid()) return Failed("cannot make a device list", GetLastError());
  SP_DEVINFO_DATA device{};
  // The Setup API tells the structure's version by cbSize and refuses it when the size is not set.
  device.cbSize = sizeof device;
  if (!SetupDiOpenDeviceInfoA(set.Get(), instanceId.c_str(), nullptr, 0, &device))
    return Failed("cannot open the device", GetLastError());
  SP_PROPCHANGE_PARAMS change{};
  change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
  change.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  change.StateChange = DICS_PROPCHANGE;
  change.Scope = DICS_FLAG_CONFIGSPECIFIC;
  change.HwProfile = 0;  // the current hardware profile
  // The parameters must be attached before the installer is called, as it reads them from the
  // device. The pointer is to the header, but the size covers the whole structure that begins with
  // it.
  if (!SetupDiSetClassInstallParamsA(set.Get(), &device, &change.ClassInstallHeader, sizeof change))
    return Failed("cannot ask for a restart", GetLastError());
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set.Get(), &device))
    return Failed("the device did not restart", GetLastError());
  Outcome outcome;
  outcome.restarted = true;
  SP_DEVINSTALL_PARAMS_A install{};
  install.cbSize = sizeof install;
  // The change has already succeeded here, so failing to read the flags just leaves needsReboot
  // false.
  if (SetupDiGetDeviceInstallParamsA(set.Get(), &device, &install))
    outcome.needsReboot = (install.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART)) != 0;
  return outcome;
}
