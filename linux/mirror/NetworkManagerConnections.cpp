#include "linux/mirror/NetworkManagerConnections.h"

#include "linux/mirror/DirectoryNames.h"
#include "linux/mirror/KeyFile.h"
#include "linux/system/UserNotice.h"

std::optional<std::string> NetworkManagerConnections::ActiveName(int64_t ifindex) const {
  KeyFile state = KeyFile::Read(devices_ + "/" + std::to_string(ifindex));
  std::string managed = state.Value("device", "managed");
  std::string uuid = state.Value("device", "connection-uuid");
  if ((managed != "true" && managed != "1") || uuid.empty()) return std::nullopt;
  return ProfileName(uuid);
}

std::optional<std::string> NetworkManagerConnections::ProfileName(const std::string& uuid) const {
  if (!names_) names_ = ReadProfiles();
  auto found = names_->find(uuid);
  if (found == names_->end()) return std::nullopt;
  return found->second;
}

// Each profile is read once, however many interfaces ask, and only so many of them, so that a
// directory of any size keeps start-up within a bound. The first profile of a uuid names it.
std::map<std::string, std::string> NetworkManagerConnections::ReadProfiles() const {
  std::map<std::string, std::string> names;
  for (const std::string& dir : profiles_) {
    std::vector<std::string> files = DirectoryNames(dir, kMaxProfiles + 1);
    if (files.size() > kMaxProfiles) {
      UserNotice::Say("passed over the files in " + dir + " beyond the first " +
                      std::to_string(kMaxProfiles) + " found");
      files.resize(kMaxProfiles);
    }
    for (const std::string& file : files) {
      KeyFile profile = KeyFile::Read(dir + "/" + file);
      std::string uuid = profile.Value("connection", "uuid");
      if (uuid.empty()) continue;
      std::string id = profile.Value("connection", "id");
      names.emplace(uuid, !id.empty() ? id : file.substr(0, file.rfind(".nmconnection")));
    }
  }
  return names;
}
