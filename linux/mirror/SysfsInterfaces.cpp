/*
 * Lists the names under the sysfs network directory, keeps those with a device and orders them by
 * the number in their ifindex file.
 */
#include "linux/mirror/SysfsInterfaces.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "linux/mirror/DirectoryNames.h"
#include "linux/system/BoundedFile.h"

namespace {

// Ten digits reach at most 9999999999, which fits int64_t, so std::stoll in Index cannot throw on
// range.
constexpr size_t kMaxIndexDigits = 10;

}  // namespace

std::vector<std::string> SysfsInterfaces::WithDevice() const {
  std::vector<std::pair<int64_t, std::string>> found;
  for (const std::string& name : DirectoryNames(sources_.sysClassNet))
    if (HasDevice(name, sources_)) found.emplace_back(Index(name).value_or(INT64_MAX), name);
  // Pairs compare by index first and name second, so interfaces without a readable index, all at
  // INT64_MAX, end up last in name order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [index, name] : found) names.push_back(std::move(name));
  return names;
}

std::optional<int64_t> SysfsInterfaces::Index(const std::string& ifname) const {
  std::string line = BoundedFile::FirstLine(sources_.sysClassNet + "/" + ifname + "/ifindex");
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos ||
      line.size() > kMaxIndexDigits)
    return std::nullopt;
  return std::stoll(line);
}
