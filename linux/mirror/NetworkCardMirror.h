#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"
#include "linux/mirror/NetworkManagerConnections.h"
#include "linux/mirror/SysfsInterfaces.h"
#include "platform/Registry.h"

// Brings the registry's hardware keys up to date from the running system, as Windows does at
// boot: one card subkey ("1", "2", ...) below NetworkCards for every interface with a device
// behind it, holding ServiceName (the interface name) and Description (the interface table's
// description), and that interface's Connection key below the network class key, holding Name
// (the active NetworkManager connection's name, else the interface name) and PnpInstanceID
// ("NET\" and the interface name). A card keeps its number while its interface stays; cards of
// interfaces that are gone are removed; connection keys stay, so that an interface that comes
// back finds its values again. Every other value, such as ShowIcon, is left alone.
// Works through the registry functions only, so on any store.
class NetworkCardMirror {
 public:
  // Where the system is read; tests point these at a tree of their own. NetworkManager's files
  // are only read.
  struct Sources {
    DescriptionSources system;
    std::string networkManagerDevices = "/run/NetworkManager/devices";
    std::vector<std::string> networkManagerConnections = {
        "/run/NetworkManager/system-connections", "/etc/NetworkManager/system-connections",
        "/usr/lib/NetworkManager/system-connections"};
  };

  NetworkCardMirror() : NetworkCardMirror(Sources{}) {}
  explicit NetworkCardMirror(Sources sources);

  // 0, or the first registry code that failed; what can still be done is done.
  int32_t Update(RegistryApi& registry) const;

  // The interfaces with a device behind them, in interface-index order.
  std::vector<std::string> Interfaces() const;
  // The name of the NetworkManager connection active on the interface, else the interface name.
  std::string ConnectionName(const std::string& ifname) const;

 private:
  int32_t UpdateCards(RegistryApi& registry, const std::vector<std::string>& interfaces) const;
  int32_t UpdateConnection(RegistryApi& registry, const std::string& ifname) const;

  DescriptionSources system_;
  SysfsInterfaces interfaces_;
  NetworkManagerConnections networkManager_;
};
