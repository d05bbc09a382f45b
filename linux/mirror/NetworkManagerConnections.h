#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The connections NetworkManager has active, from its run-time state (a key file per interface
// index) and its connection profiles; the files are only read, each as BoundedFile allows.
class NetworkManagerConnections {
 public:
  NetworkManagerConnections(std::string devices, std::vector<std::string> profiles)
      : devices_(std::move(devices)), profiles_(std::move(profiles)) {}

  // The name of the connection active on the interface at `ifindex`: its profile's id, or the
  // profile's file name where it has none. Nothing when NetworkManager does not manage the
  // interface, or no profile holds the connection.
  std::optional<std::string> ActiveName(int64_t ifindex) const;

 private:
  // More profiles than anyone keeps in one directory; the rest are passed over.
  static constexpr size_t kMaxProfiles = 4096;

  std::optional<std::string> ProfileName(const std::string& uuid) const;
  std::map<std::string, std::string> ReadProfiles() const;

  std::string devices_;
  std::vector<std::string> profiles_;
  // Each profile's name by its uuid, read on first use.
  mutable std::optional<std::map<std::string, std::string>> names_;
};
