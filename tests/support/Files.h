#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// A file's bytes as they are; empty where it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` as the whole of the file at `path`, making the directories above it; with
// `perms`, the file then has exactly those rights.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes,
                      std::optional<std::filesystem::perms> perms = std::nullopt) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  if (perms) std::filesystem::permissions(path, *perms);
}
