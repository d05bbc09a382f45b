#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// The names in the directory at `path` but "." and "..", sorted; none when it cannot be read.
// No more than `limit` of them are read, in the directory's own order, so that a directory of
// any size is read in bounded time and memory.
std::vector<std::string> DirectoryNames(const std::string& path,
                                        size_t limit = std::numeric_limits<size_t>::max());
