#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

// A GLib key file, the format of NetworkManager's run-time state and connection profiles:
// `[group]` lines, `key=value` lines (space around the key and the value dropped), '#' comments
// and the escapes \s \n \t \r \\ in values. Other lines are passed over.
class KeyFile {
 public:
  static KeyFile Parse(std::string_view text);
  // The file at `path`; one without keys when it cannot be read or is passed over (BoundedFile).
  static KeyFile Read(const std::string& path);

  // The first value of `key` in `[group]`, escapes undone; empty when there is none.
  std::string Value(std::string_view group, std::string_view key) const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};
