#pragma once

#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

// Resident memory and open descriptors of this process, from /proc.
struct ProcessFigures {
  int64_t rssKiB = 0;
  int openFds = 0;

  static ProcessFigures Now() {
    ProcessFigures f;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmRSS:")) f.rssKiB = std::atoll(line.c_str() + 6);
    if (DIR* dir = opendir("/proc/self/fd")) {
      while (readdir(dir)) ++f.openFds;  // ".", ".." and the listing's own: the same each time
      closedir(dir);
    }
    return f;
  }
};

// Seconds from the environment variable `name`, or `fallback`.
inline double SecondsFromEnv(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atof(text) : fallback;
}

// Resident memory says nothing where AddressSanitizer keeps freed blocks in quarantine; there
// the leak checker tells instead. The soak runs in a child that ends with _exit, which skips the
// checker's own run at exit, so the test asks for it.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
inline constexpr bool kRssIsMeaningful = false;
inline bool LeaksFound() {
  return __lsan_do_recoverable_leak_check() != 0;
}
#else
inline constexpr bool kRssIsMeaningful = true;
inline bool LeaksFound() {
  return false;
}
#endif
