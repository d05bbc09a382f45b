#include "app/ProgramArguments.h"

#include <cstdio>

namespace {

constexpr char kName[] = "wirewatch";
constexpr size_t kShownBytes = 40;

bool IsVersion(const std::string& argument) {
  return argument == "--version" || argument == "-V";
}

// Lines of at most 76 columns, which a console of 80 shows as they are; a message box joins the
// lines of each paragraph and wraps them at its own width.
constexpr char kUsage[] =
    "Usage: wirewatch [--help | --version]\n"
    "\n"
    "Wirewatch is a network-traffic monitor for the desktop's notification area.\n"
    "Its icon shows whether bytes were received, sent, both or neither in the\n"
    "last half second, and its tooltip the running totals over all interfaces.\n"
    "\n"
    "It is worked with the mouse. Double-click the icon for a small window with\n"
    "the totals, the traffic between two updates, a graph of what was received\n"
    "and the local connection's name and speed; click the window to hide it\n"
    "again; right-click its lower \"Bytes\" label, or close the window, to end\n"
    "the program. Only one copy runs for each user: a second one ends at once.\n"
    "\n"
    "Options:\n";

constexpr char kPosixOptions[] =
    "  -h, --help      show this text and end\n"
    "  -V, --version   show the version and end\n"
    "\n";

constexpr char kWindowsOptions[] =
    "  -h, --help, /?  show this text and end\n"
    "  -V, --version   show the version and end\n"
    "\n";

}  // namespace

const char ProgramArguments::kLinuxStore[] =
    "What it learns of the network cards is kept in the file\n"
    "  ${XDG_DATA_HOME:-~/.local/share}/wirewatch/registry.sqlite3\n"
    "or in the one that the environment variable WIREWATCH_REGISTRY names.\n"
    "There is no configuration.\n";

const char ProgramArguments::kWindowsStore[] =
    "It reads the network connections from the Windows registry and switches off\n"
    "the system's own network icon there (HKEY_LOCAL_MACHINE). There is no\n"
    "configuration.\n";

ProgramArguments::ProgramArguments(std::string store, Conventions conventions)
    : store_(std::move(store)), conventions_(conventions) {}

// /? and its kin are help where Windows programs take them so; elsewhere they could be paths.
bool ProgramArguments::IsHelp(const std::string& argument) const {
  if (argument == "--help" || argument == "-h") return true;
  return conventions_ == Conventions::Windows &&
         (argument == "/?" || argument == "-?" || argument == "/help" || argument == "/HELP");
}

std::optional<ProgramArguments::Reply> ProgramArguments::Answer(
    const std::vector<std::string>& arguments) const {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && IsHelp(arguments[0])) return Reply{0, Usage(), false};
  if (arguments.size() == 1 && IsVersion(arguments[0])) return Reply{0, Version(), false};
  // As GNU programs do: the complaint and where to read more, not the whole usage, which would
  // push the complaint out of sight.
  return Reply{2,
               std::string(kName) + ": " + Complaint(arguments) + "\nTry '" + kName +
                   " --help' for more information.\n",
               true};
}

std::optional<ProgramArguments::Reply> ProgramArguments::Answer(int argc,
                                                                const char* const* argv) const {
  std::vector<std::string> arguments;
  // Index 0 is the program's own name. A null entry becomes an empty string, because a std::string
  // must not be built from null; it still counts as an argument and is refused as "".
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return Answer(arguments);
}

std::string ProgramArguments::Usage() const {
  return kUsage +
         std::string(conventions_ == Conventions::Windows ? kWindowsOptions : kPosixOptions) +
         store_;
}

std::string ProgramArguments::Version() {
  return std::string(kName) + " " + WIREWATCH_VERSION +
         "\n" WIREWATCH_COPYRIGHT "\n"
         "Free software under the MIT licence: there is NO WARRANTY.\n";
}

std::string ProgramArguments::Quoted(std::string_view argument) {
  std::string shown = "\"";
  // Read as unsigned, a byte such as 0xE9 prints as \xE9; a negative char would be widened to an
  // int and print as FFFFFFE9.
  for (unsigned char byte : argument.substr(0, kShownBytes)) {
    // Quotes and backslashes are escaped too, so a typed \x41 shows as \x5Cx41 and cannot be taken
    // for an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  shown += "\"";
  // The length is that of the argument, not of its escaped form: 41 letters show as 40, then "...
  // (41 bytes)".
  if (argument.size() > kShownBytes) shown += "... (" + std::to_string(argument.size()) + " bytes)";
  return shown;
}

// The first argument that is not an option of the program, or else why several options are.
std::string ProgramArguments::Complaint(const std::vector<std::string>& arguments) const {
  for (const std::string& argument : arguments)
    if (!IsHelp(argument) && !IsVersion(argument)) return "unknown argument " + Quoted(argument);
  return "takes one option at most, not " + std::to_string(arguments.size());
}
