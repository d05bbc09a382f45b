#pragma once

#include <optional>
#include <string>

// Tells whether another instance of the program runs in this user's session: each instance
// holds a named mutex of the session's namespace, which the system lets go when its holder
// ends in any way.
class Win32SingleInstance {
 public:
  explicit Win32SingleInstance(std::string name);
  ~Win32SingleInstance();
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  // The first call takes the mutex and keeps it; later calls give the same answer. Where no
  // mutex can be made, no other instance can be told, and none is assumed.
  bool AnotherRunning();

 private:
  std::string name_;
  void* mutex_ = nullptr;
  std::optional<bool> answer_;
};
