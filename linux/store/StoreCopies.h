#pragma once

#include <cstddef>
#include <string>

// The copies of a damaged store: the file moved aside to "<path>.corrupt-<YYYYMMDDTHHMMSSZ>[-n]"
// with its journal files, and of the copies this program made, the newest kKeptCopies kept.
// Which copies it made, and in which order, is listed in "<path>.copies": nothing else, neither
// a name of the same shape nor a time in a name, decides what is removed.
class StoreCopies {
 public:
  static constexpr size_t kKeptCopies = 3;

  // Moves the file at `path` and its journal files aside without replacing anything there;
  // the copy's path, or empty when it cannot be moved.
  static std::string MoveAside(const std::string& path);
  // Lists the copy just made at `aside` and removes the ones made before it beyond the newest
  // kKeptCopies, with their journals: regular files of this user's only, each only while its
  // name holds the very file that was moved there.
  static void KeepNewest(const std::string& path, const std::string& aside);
};
