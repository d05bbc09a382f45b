/*
 * Turns key-file text into a map from (group, key) to value in one pass over the lines, trimming
 * each line, carrying the current group along and undoing escapes as values are stored. Lookups
 * then match group and key exactly, case included.
 */
#include "linux/mirror/KeyFile.h"

#include "linux/system/BoundedFile.h"

namespace {

std::string_view TrimSpace(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

char Escaped(char code) {
  switch (code) {
    case 's':
      return ' ';
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case '\\':
      return '\\';
    default:
      // NUL stands for an unknown code here, so Unescape can tell it from a real result.
      return '\0';
  }
}

// An escape GLib does not know stays as it stands, backslash and all.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A lone backslash at the end has no code after it and is kept; `a\sb` becomes "a b" and
    // `a\qb` stays as it is.
    if (c == '\\' && i + 1 < value.size()) {
      c = Escaped(value[++i]);
      if (c == '\0') {
        out += '\\';
        c = value[i];
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

KeyFile KeyFile::Parse(std::string_view text) {
  KeyFile file;
  std::string group;
  bool inGroup = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = TrimSpace(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // A header without its closing bracket ends the current group, so the keys after it are
      // dropped until the next whole header.
      inGroup = line.size() >= 2 && line.back() == ']';
      if (inGroup) group = line.substr(1, line.size() - 2);
      continue;
    }
    size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    std::string key(TrimSpace(line.substr(0, equals)));
    // emplace leaves an earlier value in place, so the first of duplicates wins. Trimming comes
    // before unescaping, so a space written as \s at either end survives.
    file.values_.emplace(std::pair{group, std::move(key)},
                         Unescape(TrimSpace(line.substr(equals + 1))));
  }
  return file;
}

KeyFile KeyFile::Read(const std::string& path) {
  return Parse(BoundedFile::Read(path, BoundedFile::kMaxKeyFileBytes).value_or(""));
}

std::string KeyFile::Value(std::string_view group, std::string_view key) const {
  auto found = values_.find(std::pair{std::string(group), std::string(key)});
  return found != values_.end() ? found->second : std::string();
}
