/*
 * Collects up to `limit` entry names from an opendir stream, closes it, then sorts, so a limit
 * keeps the names read first, not the first in sorted order.
 */
#include "linux/mirror/DirectoryNames.h"

#include <dirent.h>

#include <algorithm>

std::vector<std::string> DirectoryNames(const std::string& path, size_t limit) {
  std::vector<std::string> names;
  if (DIR* stream = opendir(path.c_str())) {
    while (names.size() < limit) {
      const dirent* entry = readdir(stream);
      if (entry == nullptr) break;
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(stream);
  }
  std::sort(names.begin(), names.end());
  return names;
}
