/*
 * Splits a command line in one pass: a shared position, `at`, moves through ProgramName, then
 * through Argument once per later argument, each stopping on the blank that ended it.
 */
#include "linux/system/CommandLine.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string ProgramName(std::string_view line, size_t& at) {
  std::string name;
  bool quoted = false;
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      name += c;
    }
  }
  return name;
}

// One argument from `at`, which is not white space; `at` ends past it.
std::string Argument(std::string_view line, size_t& at) {
  std::string arg;
  bool quoted = false;
  while (at < line.size()) {
    size_t backslashes = 0;
    while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
    if (at < line.size() && line[at] == '"') {
      // Three backslashes and a quote give one backslash and a literal quote; two give one
      // backslash and a quote that opens or closes.
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
      } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        arg += '"';
        // Skips the first quote of the pair; the step below skips the second, and the quoted part
        // stays open.
        ++at;
      } else {
        quoted = !quoted;
      }
      ++at;
      continue;
    }
    arg.append(backslashes, '\\');
    if (at == line.size() || (IsBlank(line[at]) && !quoted)) break;
    arg += line[at++];
  }
  return arg;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  size_t at = 0;
  std::vector<std::string> args{ProgramName(commandLine, at)};
  for (;;) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    // Tested after the blanks, so trailing ones add no empty argument.
    if (at == commandLine.size()) break;
    args.push_back(Argument(commandLine, at));
  }
  return args;
}
