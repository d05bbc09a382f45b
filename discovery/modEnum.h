#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discovery/NetworkConnection.h"
#include "iphelper/CIpHelper.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "platform/Registry.h"
#include "platform/WindowPos.h"

class hsReg;

// The module of free procedures: connection discovery, network-icon suppression, the file
// helpers and the topmost switch. Its one piece of state is the registry object, created on
// first use and kept for the life of the program. Every procedure runs in skip mode: a failing
// statement is abandoned and the next one runs, and nothing escapes to the caller.
class modEnum {
 public:
  modEnum(std::shared_ptr<RegistryApi> registry, OsServices& os, SetWindowPosFn setWindowPos);
  ~modEnum();

  // Finds the connections, switches their system icons off and writes the connected one's name
  // and speed into lblType (or "Local Area Network" and the first interface's speed).
  void EnumNetworkConnections(CIpHelper& IpHelper, Control& lblType);

  // Puts the window on or off the topmost band; only its place in the stacking order changes.
  void SetTopMost(int32_t hWnd, bool topmost);

  // -1 when `path` can be queried (a directory too), 0 otherwise.
  int16_t FileExists(const std::string& path);
  // Writes the "CUSTOM" resource `name` to `path` from its first byte, without truncating.
  void ExtractResourceFile(const std::string& name, const std::string& path);

 private:
  hsReg& Reg();

  void PrepareDevconPath();
  void ReadCardNames(std::vector<std::string>& strCards);
  std::vector<NetworkConnection> ReadCards(const std::vector<std::string>& strCards);
  void ReadConnection(NetworkConnection& Connection, CIpHelper& IpHelper, Control& lblType);
  void SuppressIcon(int32_t hKey, const NetworkConnection& Connection);
  void MatchInterface(const NetworkConnection& Connection, int32_t j, CIpHelper& IpHelper,
                      Control& lblType);
  void ShowFallback(CIpHelper& IpHelper, Control& lblType);

  std::shared_ptr<RegistryApi> registry_;
  OsServices& os_;
  SetWindowPosFn setWindowPos_;
  std::unique_ptr<hsReg> reg_;
  // The device console tool's path, made afresh at the start of every discovery.
  std::string DevconPath;
};
