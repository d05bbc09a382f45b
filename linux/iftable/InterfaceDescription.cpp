#include "linux/iftable/InterfaceDescription.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "linux/system/BoundedFile.h"

namespace {

constexpr size_t kMaxNameBytes = 15;  // IFNAMSIZ less the terminating zero

// The value of the udev property `key` in the database entry of the device at `ifindex`, where
// udev stores the properties that its rules and builtins (the hardware database) added.
std::optional<std::string> UdevProperty(const std::string& udevData, const std::string& ifindex,
                                        const std::string& key) {
  const std::string entry =
      BoundedFile::Read(udevData + "/n" + ifindex, BoundedFile::kMaxKeyFileBytes).value_or("");
  const std::string prefix = "E:" + key + "=";
  for (size_t at = 0; at < entry.size();) {
    const size_t end = std::min(entry.find('\n', at), entry.size());
    if (entry.compare(at, prefix.size(), prefix) == 0 && end - at > prefix.size())
      return entry.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> DriverName(const std::string& deviceDir) {
  char target[4096];
  ssize_t n = readlink((deviceDir + "/driver").c_str(), target, sizeof target - 1);
  if (n <= 0) return std::nullopt;
  std::string link(target, static_cast<size_t>(n));
  std::string name = link.substr(link.find_last_of('/') + 1);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

bool IsInterfaceName(const std::string& ifname) {
  return !ifname.empty() && ifname.size() <= kMaxNameBytes && ifname != "." && ifname != ".." &&
         ifname.find('/') == std::string::npos && ifname.find('\0') == std::string::npos;
}

bool HasDevice(const std::string& ifname) {
  return HasDevice(ifname, DescriptionSources{});
}

bool HasDevice(const std::string& ifname, const DescriptionSources& sources) {
  struct stat st {};
  return IsInterfaceName(ifname) &&
         stat((sources.sysClassNet + "/" + ifname + "/device").c_str(), &st) == 0;
}

std::string InterfaceDescription(const std::string& ifname) {
  return InterfaceDescription(ifname, DescriptionSources{});
}

std::string InterfaceDescription(const std::string& ifname, const DescriptionSources& sources) {
  // Only a device has a hardware-database entry or a driver; a virtual interface (and a name
  // that cannot be a path component) is described by its name. Asking only for devices also
  // keeps an index of another network namespace from finding the entry of a host device.
  if (!HasDevice(ifname, sources)) return ifname;
  const std::string dir = sources.sysClassNet + "/" + ifname;
  const std::string ifindex = BoundedFile::FirstLine(dir + "/ifindex");
  if (!ifindex.empty() && ifindex.find_first_not_of("0123456789") == std::string::npos)
    if (auto model = UdevProperty(sources.udevData, ifindex, "ID_MODEL_FROM_DATABASE"))
      return *model;
  if (auto driver = DriverName(dir + "/device")) return *driver;
  return ifname;
}
