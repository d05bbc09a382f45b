#pragma once

#include <cstdint>
#include <string>

// One network card as discovery finds it: the card's values and those of its connection key.
struct NetworkConnection {
  std::string Name;           // the connection's "Name", as the system shows it
  std::string Description;    // the card's "Description"
  std::string ServiceName;    // the card's "ServiceName": its key below the network class key
  std::string PnpInstanceID;  // the connection's "PnpInstanceID": the device instance
  int16_t ShowIcon = 0;       // the connection's "ShowIcon", as read before any change
};
