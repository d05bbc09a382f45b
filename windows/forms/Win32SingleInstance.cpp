#include "windows/forms/Win32SingleInstance.h"

#include "windows/Win32.h"

Win32SingleInstance::Win32SingleInstance(std::string name) : name_("Local\\" + std::move(name)) {}

Win32SingleInstance::~Win32SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

bool Win32SingleInstance::AnotherRunning() {
  if (answer_) return *answer_;
  mutex_ = CreateMutexA(nullptr, FALSE, name_.c_str());
  answer_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
  return *answer_;
}
