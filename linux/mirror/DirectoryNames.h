#pragma once

#include <string>
#include <vector>

// The names in the directory at `path` but "." and "..", sorted; none when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& path);
