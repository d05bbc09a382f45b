#include "runtime/CommandLine.h"

#include "runtime/RuntimeError.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Quotes are needed around nothing, a blank, or a quote; a line feed or vertical tab is quoted
// too, for the readers that split at every kind of white space.
bool NeedsQuotes(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// Inside quotes a quote is escaped with a backslash, and the backslashes right before a quote,
// or before the closing one, are doubled; all other backslashes stay as they are.
std::string QuoteArgument(std::string_view arg) {
  if (!NeedsQuotes(arg)) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  return out + '"';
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
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        arg += '"';
      } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        arg += '"';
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
    if (at == commandLine.size()) break;
    args.push_back(Argument(commandLine, at));
  }
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty() ||
      arguments.front().find('"') != std::string::npos)
    Raise(ErrorNumber::InvalidProcedureCall);
  std::string line = '"' + arguments.front() + '"';
  for (size_t i = 1; i < arguments.size(); ++i) line += ' ' + QuoteArgument(arguments[i]);
  return line;
}
