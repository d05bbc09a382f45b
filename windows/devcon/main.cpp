// devcon: the device console tool that Wirewatch writes out and starts to restart a network
// device. See DevconCommand::Usage.
#include <cstdio>

#include "windows/devcon/DevconCommand.h"
#include "windows/devcon/DeviceRestart.h"

// The device is touched only after the command line has been accepted as a restart. Help and
// success go to stdout, refusals and failures to stderr, so a caller can tell them apart by stream
// as well as by exit status.
int main(int argc, char** argv) {
  const DevconCommand command = DevconCommand::Parse(argc, argv);
  switch (command.What()) {
    case DevconCommand::Kind::Help:
      std::fputs(DevconCommand::Usage(), stdout);
      return 0;
    case DevconCommand::Kind::Refused:
      std::fprintf(stderr, "devcon: %s\n", command.Reason().c_str());
      return 2;
    case DevconCommand::Kind::Restart:
      break;
  }
  const DeviceRestart::Outcome outcome = DeviceRestart::Run(command.InstanceId());
  if (!outcome.restarted) {
    std::fprintf(stderr, "devcon: %s: %s\n", command.InstanceId().c_str(), outcome.message.c_str());
    return 1;
  }
  // A change that waits for the next system start still counts as success.
  std::printf("%s: %s\n", command.InstanceId().c_str(),
              outcome.needsReboot ? "restarts when the system starts again" : "restarted");
  return 0;
}
