#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The connections NetworkManager has active, from its run-time state (a key file per interface
// index) and its connection profiles; the files are only read.
class NetworkManagerConnections {
 public:
  NetworkManagerConnections(std::string devices, std::vector<std::string> profiles)
      : devices_(std::move(devices)), profiles_(std::move(profiles)) {}

  // The name of the connection active on the interface at `ifindex`: its profile's id, or the
  // profile's file name where it has none. Nothing when NetworkManager does not manage the
  // interface, or no profile holds the connection.
  std::optional<std::string> ActiveName(int64_t ifindex) const;

 private:
  std::optional<std::string> ProfileName(const std::string& uuid) const;

  std::string devices_;
  std::vector<std::string> profiles_;
};
