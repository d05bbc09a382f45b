#pragma once

#include <string>
#include <string_view>

// The command line of the device console tool: "devcon restart @<device instance ID>" (the ID as
// DeviceInstanceId checks it) or "devcon --help". Everything else is refused before the system is
// asked anything.
class DevconCommand {
 public:
  enum class Kind { Help, Restart, Refused };

  static DevconCommand Parse(int argc, const char* const* argv);

  Kind What() const { return kind_; }
  // Restart: the instance ID, without its "@".
  const std::string& InstanceId() const { return instanceId_; }
  // Refused: the reason, for stderr.
  const std::string& Reason() const { return reason_; }

  static const char* Usage();

 private:
  static DevconCommand Refuse(std::string reason);

  Kind kind_ = Kind::Refused;
  std::string instanceId_;
  std::string reason_;
};
