#include <gtest/gtest.h>

#include <string>
#include <vector>

// clang-format off
#include "windows/Win32.h"
#include <setupapi.h>  // after it
// clang-format on

namespace {

struct Outcome {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// The tool's path for Wine, whose drive Z: is the Unix root.
std::string ToolPath() {
  std::string path = std::string("Z:") + DEVCON_EXE;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// One argument as the C run time splits a command line: quoted, with its quotes and the
// backslashes before them escaped.
std::string Quoted(const std::string& arg) {
  std::string text = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

Outcome Devcon(const std::vector<std::string>& args) {
  const std::string tool = ToolPath();
  std::string line = Quoted(tool);
  for (const std::string& arg : args) line += " " + Quoted(arg);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  Outcome run;
  const BOOL started = CreateProcessA(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    run.status = 0xFFFFFFFF;
    run.err = "could not start " + line + ": error " + std::to_string(GetLastError());
  } else {
    run.out = ReadAll(outRead);
    run.err = ReadAll(errRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text.empty() ? "(no arguments)" : text;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(DevconToolTest, HelpPrintsTheUsage) {
  const Outcome run = Devcon({"--help"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.out.rfind("Usage: devcon restart @<device instance ID>", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("devcon --help"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

// Refused before the system is asked: status 2, a message on stderr, nothing on stdout.
TEST(DevconToolTest, EveryOtherCommandLineIsRefused) {
  const std::string longest(199, 'A'), tooLong(200, 'A');
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"restart"},
      {"Restart", "@ROOT\\X\\0000"},
      {"remove", "@ROOT\\X\\0000"},
      {"--help", "restart"},
      {"restart", "@ROOT\\X\\0000", "@ROOT\\Y\\0000"},
      {"restart", "ROOT\\X\\0000"},
      {"restart", "@"},
      {"restart", "@ROOT\\X Y\\0000"},
      {"restart", "@ROOT\\X\"\\0000"},
      {"restart", "@\"ROOT\\X\\0000\""},
      {"restart", "@ROOT\\X,Y\\0000"},
      {"restart", "@ROOT\\X\t\\0000"},
      {"restart", "@ROOT\\\xE9\\0000"},
      {"restart", "@\\ROOT\\X"},
      {"restart", "@ROOT\\X\\"},
      {"restart", "@ROOT\\\\X"},
      {"restart", "@" + tooLong},
      {"restart", "@" + std::string(300, 'B')},
  };
  for (const auto& args : refused) {
    const Outcome run = Devcon(args);
    EXPECT_EQ(run.status, 2u) << Joined(args) << " stderr: " << run.err;
    EXPECT_EQ(run.err.rfind("devcon: ", 0), 0u) << Joined(args) << " stderr: " << run.err;
    EXPECT_EQ(run.out, "") << Joined(args);
  }
  // The longest ID that is allowed gets past the check to the system, which knows no such
  // device.
  const Outcome run = Devcon({"restart", "@" + longest});
  EXPECT_EQ(run.status, 1u) << run.err;
}

// A device that is not there, and one that is: Wine's class installer cannot restart devices,
// so both fail, cleanly, with the reason. A 32-bit tool on 64-bit Windows (a 64-bit Wine prefix
// as well) says it is the wrong one before trying.
TEST(DevconToolTest, FailuresExitOneWithTheReason) {
  if (!UnderWine()) GTEST_SKIP() << "on Windows a device of this machine would really restart";
  const bool wow64 = [] {
    BOOL yes = FALSE;
    return IsWow64Process(GetCurrentProcess(), &yes) && yes;
  }();
  const char* why = wow64 ? "a 32-bit tool cannot change devices on 64-bit Windows"
                          : "cannot open the device: no such device instance";
  Outcome run = Devcon({"restart", "@ROOT\\NO_SUCH_DEVICE\\0000"});
  EXPECT_EQ(run.status, 1u) << run.err;
  EXPECT_EQ(run.err.rfind("devcon: ROOT\\NO_SUCH_DEVICE\\0000: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(why), std::string::npos) << run.err;

  HDEVINFO all = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  ASSERT_NE(all, INVALID_HANDLE_VALUE);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  char id[200] = {};  // MAX_DEVICE_ID_LEN
  const bool found = SetupDiEnumDeviceInfo(all, 0, &device) &&
                     SetupDiGetDeviceInstanceIdA(all, &device, id, sizeof id, nullptr);
  SetupDiDestroyDeviceInfoList(all);
  if (!found) GTEST_SKIP() << "this Wine prefix has no device";
  run = Devcon({"restart", std::string("@") + id});
  EXPECT_EQ(run.status, 1u) << id << ": " << run.err;
  EXPECT_EQ(run.err.rfind(std::string("devcon: ") + id + ": ", 0), 0u) << run.err;
}

}  // namespace
