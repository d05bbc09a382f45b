#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A file that another program keeps (NetworkManager's profiles and device state, udev's
// database, sysfs), read without trusting its place: only a regular file is opened, never in a
// way that waits (a FIFO, a socket or a device there would hold start-up for good), and only
// one of a size such a file may have is read. What is passed over is said once a path, so that
// a start-up that finds it again and again says it once.
class BoundedFile {
 public:
  // NetworkManager's key files and udev's entries: a few kilobytes each, certificates included.
  static constexpr size_t kMaxKeyFileBytes = 1 << 20;
  // A sysfs attribute, one page at most.
  static constexpr size_t kMaxAttributeBytes = 4096;

  // The bytes of the file at `path`; nothing when it is missing, unreadable, not a regular
  // file, or larger than `maxBytes`.
  static std::optional<std::string> Read(const std::string& path, size_t maxBytes);
  // The first line of a sysfs attribute, without its line feed; empty where Read gives nothing.
  static std::string FirstLine(const std::string& path);
};
