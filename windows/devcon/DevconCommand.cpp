/*
 * Turns the argument array into one value that says what to do: show help, restart one device, or
 * refuse with a reason. A new command starts out as Refused, so a path that sets no kind cannot
 * ask for a restart. The checks run in order, and the first that fails supplies the reason.
 */
#include "windows/devcon/DevconCommand.h"

#include "platform/DeviceInstanceId.h"

const char* DevconCommand::Usage() {
  return "Usage: devcon restart @<device instance ID>\n"
         "       devcon --help\n"
         "\n"
         "Restarts the one device with that instance ID through the Setup API, as a change\n"
         "of its properties does. Needs administrator rights, and a tool of the system's own\n"
         "bitness: on 64-bit Windows the 64-bit build.\n"
         "The ID may hold at most 199 printable ASCII characters without blanks, commas or\n"
         "double quotes, with backslashes only between its parts, for example\n"
         "  devcon restart @PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&18\n"
         "Exit status: 0 restarted, 1 the system refused, 2 a command line not understood.\n";
}

DevconCommand DevconCommand::Parse(int argc, const char* const* argv) {
  DevconCommand command;
  // argv[0] is the program's name, so argc 2 means one argument; --help followed by anything else
  // ends as an unknown command below.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    command.kind_ = Kind::Help;
    return command;
  }
  if (argc < 2 || std::string_view(argv[1]) != "restart")
    return Refuse("unknown command (try devcon --help)");
  if (argc != 3)
    return Refuse("expected: devcon restart @<device instance ID> (try devcon --help)");
  const std::string_view device(argv[2]);
  if (device.empty() || device.front() != '@')
    return Refuse("only a device named by its instance ID, @<device instance ID>, is understood");
  // The check sees the ID without its "@", and an empty answer means it found no problem.
  const std::string problem = DeviceInstanceId::Problem(device.substr(1));
  if (!problem.empty()) return Refuse(problem);
  command.kind_ = Kind::Restart;
  command.instanceId_ = std::string(device.substr(1));
  return command;
}

DevconCommand DevconCommand::Refuse(std::string reason) {
  DevconCommand command;
  command.reason_ = std::move(reason);
  return command;
}
