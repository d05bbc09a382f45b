#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The lines that record_start.exe appended to its log, waiting up to `timeout` for at least
// `expected` of them: the programs it records were started without waiting for them.
inline std::vector<std::string> RecordedStarts(const std::filesystem::path& log, size_t expected,
                                               std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= expected || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
