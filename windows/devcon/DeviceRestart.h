#pragma once

#include <cstdint>
#include <string>

// Restarts one device through the Setup API: the device is opened by its instance ID and its
// class installer is asked for a property change (DIF_PROPERTYCHANGE with DICS_PROPCHANGE),
// which stops and starts it again.
class DeviceRestart {
 public:
  struct Outcome {
    bool restarted = false;
    bool needsReboot = false;  // the change takes effect at the next start of the system
    uint32_t error = 0;        // the system's error code where it failed
    std::string message;       // what failed, with the system's own text for the error
  };

  static Outcome Run(const std::string& instanceId);
  // The system's text for an error code, or its number where it has none.
  static std::string ErrorText(uint32_t error);
};
