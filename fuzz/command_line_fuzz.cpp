// The Windows command-line splitter. Two invariants, from the two ends:
//  - arguments of any bytes, quoted the standard way for the Microsoft C run time (and the
//    program, which may hold anything but a quote, put in quotes when it has blanks), split
//    back into exactly those arguments;
//  - any line at all splits into at least the program, and quoting what it split into and
//    splitting again gives the same arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "linux/system/CommandLine.h"

namespace {

using Args = std::vector<std::string>;

bool HasBlank(const std::string& s) {
  return s.find_first_of(" \t") != std::string::npos;
}

// The program's rules: quotes only group, backslashes are literal.
std::string QuoteProgram(const std::string& program) {
  return program.empty() || HasBlank(program) ? "\"" + program + "\"" : program;
}

// Inside quotes, a quote is escaped with a backslash, and the backslashes that come right
// before a quote, or before the closing quote, are doubled.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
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
  return out + "\"";
}

std::string Join(const Args& args) {
  std::string line = QuoteProgram(args.front());
  for (size_t i = 1; i < args.size(); ++i) line += " " + QuoteArgument(args[i]);
  return line;
}

std::string Show(const Args& args) {
  std::string out;
  for (const std::string& a : args) out += "[" + a + "]";
  return out;
}

void CheckRoundTrip(const Args& args) {
  std::string line = Join(args);
  Args back = SplitCommandLine(line);
  FUZZ_CHECK(back == args, "%s quoted as <%s> splits into %s", Show(args).c_str(), line.c_str(),
             Show(back).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.Byte() % 2 == 0) {
    std::string line(reinterpret_cast<const char*>(in.Rest()), in.RestSize());
    Args args = SplitCommandLine(line);
    FUZZ_CHECK(!args.empty(), "<%s> splits into nothing", line.c_str());
    FUZZ_CHECK(args.front().find('"') == std::string::npos, "<%s>: a quote in the program",
               line.c_str());
    CheckRoundTrip(args);
    return 0;
  }
  std::string program = in.Text(24);
  std::erase(program, '"');
  Args args{program};
  for (int n = in.Byte() % 8; n > 0; --n) args.push_back(in.Text(32));
  CheckRoundTrip(args);
  return 0;
}
