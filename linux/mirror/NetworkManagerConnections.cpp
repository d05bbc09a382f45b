/*
 * A connection's name is found in two steps: the interface's state file gives a uuid, then the
 * profile directories are searched in their given order, and the first profile holding that uuid
 * supplies the name.
 */
#include "linux/mirror/NetworkManagerConnections.h"

#include "linux/mirror/DirectoryNames.h"
#include "linux/mirror/KeyFile.h"

std::optional<std::string> NetworkManagerConnections::ActiveName(int64_t ifindex) const {
  KeyFile state = KeyFile::Read(devices_ + "/" + std::to_string(ifindex));
  std::string managed = state.Value("device", "managed");
  std::string uuid = state.Value("device", "connection-uuid");
  if ((managed != "true" && managed != "1") || uuid.empty()) return std::nullopt;
  return ProfileName(uuid);
}

std::optional<std::string> NetworkManagerConnections::ProfileName(const std::string& uuid) const {
  for (const std::string& dir : profiles_) {
    for (const std::string& file : DirectoryNames(dir)) {
      KeyFile profile = KeyFile::Read(dir + "/" + file);
      if (profile.Value("connection", "uuid") != uuid) continue;
      std::string id = profile.Value("connection", "id");
      if (!id.empty()) return id;
      // Where the suffix is missing, rfind gives npos and substr keeps the whole file name.
      return file.substr(0, file.rfind(".nmconnection"));
    }
  }
  return std::nullopt;
}
