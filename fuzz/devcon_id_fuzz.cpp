// The device console tool's command line and its check of the device instance ID, which the tool
// applies before it asks the system anything: any arguments at all. Invariants: no crash or
// memory fault; a restart is only ever accepted for "restart @ID" with an ID that the
// configuration manager takes (1 to 199 printable ASCII characters, no blank, comma or double
// quote, no empty part between backslashes), and that ID is the argument's own.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "windows/devcon/DevconCommand.h"

namespace {

bool AcceptableId(const std::string& id) {
  if (id.empty() || id.size() > 199) return false;
  for (char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == ',' || c == '"') return false;
  }
  return id.front() != '\\' && id.back() != '\\' && id.find("\\\\") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  std::vector<std::string> args{"devcon"};
  const uint8_t shape = in.Byte();
  if (shape & 1) args.push_back(shape & 2 ? "restart" : in.Text(12));
  if (shape & 4) args.push_back((shape & 8 ? "@" : "") + in.Text(220));
  while (!in.Empty() && args.size() < 6) args.push_back(in.Text(32));
  // A command line holds no NUL: each argument ends at its first.
  for (std::string& arg : args) arg.resize(std::min(arg.find('\0'), arg.size()));
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const DevconCommand command = DevconCommand::Parse(static_cast<int>(args.size()), argv.data());
  if (command.What() == DevconCommand::Kind::Restart) {
    FUZZ_CHECK(args.size() == 3 && args[1] == "restart" && args[2] == "@" + command.InstanceId(),
               "restart accepted from %zu arguments", args.size());
    FUZZ_CHECK(AcceptableId(command.InstanceId()), "accepted ID '%s'",
               command.InstanceId().c_str());
  }
  if (command.What() == DevconCommand::Kind::Refused)
    FUZZ_CHECK(!command.Reason().empty(), "refused without a reason");
  return 0;
}
