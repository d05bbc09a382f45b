#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of the executables, and the words they answer it with. The monitor itself
// takes no arguments: started without any it runs. --help and --version answer and end, and
// anything else is refused in one line and a pointer to --help, so that a mistyped option never starts a monitor,
// opens its store or takes its lock. All of this is decided before a display is opened.
class ProgramArguments {
 public:
  // What the program says instead of starting.
  struct Reply {
    int status = 0;      // 0 for --help and --version, 2 for a refused command line
    std::string text;    // whole lines
    bool error = false;  // for standard error (or an error box) rather than standard output
  };

  // Where each platform keeps what the program stores, in whole lines, for the usage's end.
  static const char kLinuxStore[];
  static const char kWindowsStore[];

  // Windows programs also take /?, -? and /help for help.
  enum class Conventions { Posix, Windows };

  // `store` is one of the texts above.
  explicit ProgramArguments(std::string store, Conventions conventions = Conventions::Posix);

  // The reply to `arguments` (the program's own name left out); empty when the monitor starts.
  std::optional<Reply> Answer(const std::vector<std::string>& arguments) const;
  // The same for main's argc and argv.
  std::optional<Reply> Answer(int argc, const char* const* argv) const;

  std::string Usage() const;
  static std::string Version();
  // An argument as a message shows it: quoted, bytes outside printable ASCII as \xHH, and cut
  // after a few dozen bytes with the length given.
  static std::string Quoted(std::string_view argument);

 private:
  bool IsHelp(const std::string& argument) const;
  std::string Complaint(const std::vector<std::string>& arguments) const;

  std::string store_;
  Conventions conventions_;
};
