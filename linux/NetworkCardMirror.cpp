/*
 * Copies the machine's network cards into the registry keys where Windows programs look for them.
 * Update lists the interfaces that have a device, gives each a numbered card key, and then writes
 * a connection key holding its display name. The names come from NetworkManager's state and
 * profile files, with the interface name as the fallback. Values that already match are not
 * written again, and a failure on one interface does not stop the others: the first error is what
 * Update returns.
 */
#include "linux/NetworkCardMirror.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

using namespace Registry;

namespace {

// Keeps the first failure while the work goes on.
struct FirstError {
  int32_t code = ERROR_SUCCESS;
  void Note(int32_t rc) {
    if (code == ERROR_SUCCESS) code = rc;
  }
};

// A key opened for the mirror, closed when it goes.
class OpenedKey {
 public:
  explicit OpenedKey(RegistryApi& api) : api_(api) {}
  ~OpenedKey() {
    // Zero means that nothing was opened, so a failed Create leaves nothing to close.
    if (handle_ != 0) api_.RegCloseKey(handle_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;

  int32_t Create(int32_t parent, const std::string& path) {
    // Create opens the key when it exists already, so callers need not tell the two cases apart.
    return api_.RegCreateKeyExA(parent, path.c_str(), 0, "", REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
  }
  int32_t handle() const { return handle_; }

 private:
  RegistryApi& api_;
  int32_t handle_ = 0;
};

std::optional<std::string> ReadString(RegistryApi& api, int32_t key, const char* name) {
  uint32_t type = 0, size = 0;
  // The first call only asks for type and size; the second fills a buffer of that size. A value of
  // another type counts as absent, so WriteString replaces it.
  if (api.RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::string data(size, '\0');
  if (api.RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(data.data()),
                           &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  // One stored NUL is dropped, so that the text compares equal to the one WriteString was given.
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

// Writes a REG_SZ with its NUL, unless the value already holds exactly that.
int32_t WriteString(RegistryApi& api, int32_t key, const char* name, const std::string& text) {
  // Skipping an equal value spares a write transaction and leaves the key's last-write time alone.
  // An absent value is nullopt, which differs even from an empty text.
  if (ReadString(api, key, name) == text) return ERROR_SUCCESS;
  return api.RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                            static_cast<uint32_t>(text.size() + 1));
}

std::vector<std::string> SubkeyNames(RegistryApi& api, int32_t key) {
  std::vector<std::string> names;
  for (uint32_t index = 0;; ++index) {
    char name[256];
    uint32_t length = sizeof name;
    if (api.RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return names;
    names.emplace_back(name, length);
  }
}

// Deletes children before their parent, since RegDeleteKeyA refuses a key that has subkeys. The
// names are collected before the first deletion, because enumeration is by position and would skip
// keys as they vanish. The inner block closes the key's handle before the key itself goes.
int32_t DeleteTree(RegistryApi& api, int32_t parent, const std::string& name) {
  {
    OpenedKey key(api);
    if (int32_t rc = key.Create(parent, name)) return rc;
    for (const std::string& child : SubkeyNames(api, key.handle()))
      DeleteTree(api, key.handle(), child);
  }
  return api.RegDeleteKeyA(parent, name.c_str());
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string_view TrimSpace(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// GLib key-file escapes: \s \n \t \r \\.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      switch (value[++i]) {
        case 's':
          c = ' ';
          break;
        case 'n':
          c = '\n';
          break;
        case 't':
          c = '\t';
          break;
        case 'r':
          c = '\r';
          break;
        case '\\':
          c = '\\';
          break;
        // An unknown escape is kept as it stands, backslash included.
        default:
          out += '\\';
          c = value[i];
      }
    }
    out += c;
  }
  return out;
}

// The value of `key` in `[group]` of a GLib key file; empty when the file or key is missing.
std::string KeyFileValue(const std::string& path, std::string_view group, std::string_view key) {
  std::ifstream in(path);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    std::string_view text = TrimSpace(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Any other header ends the group, so a key of the same name further down is not taken for
      // this one.
      inGroup = text == "[" + std::string(group) + "]";
      continue;
    }
    size_t equals = text.find('=');
    if (inGroup && equals != std::string_view::npos && TrimSpace(text.substr(0, equals)) == key)
      return Unescape(TrimSpace(text.substr(equals + 1)));
  }
  return {};
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* stream = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(stream);
  }
  // readdir gives no useful order; sorting makes the choice between matching profiles repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

int64_t InterfaceIndex(const std::string& sysClassNet, const std::string& ifname) {
  std::string line = FirstLine(sysClassNet + "/" + ifname + "/ifindex");
  // A missing file reads as an empty line. Ten digits at most keep stoll within range, and
  // INT64_MAX sorts interfaces without an index last.
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos || line.size() > 10)
    return INT64_MAX;
  return std::stoll(line);
}

}  // namespace

std::vector<std::string> NetworkCardMirror::Interfaces() const {
  std::vector<std::pair<int64_t, std::string>> found;
  for (const std::string& name : DirectoryEntries(sources_.system.sysClassNet))
    if (HasDevice(name, sources_.system))
      found.emplace_back(InterfaceIndex(sources_.system.sysClassNet, name), name);
  // Sorts by index first and by name among equals, so new cards are numbered in index order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [index, name] : found) names.push_back(std::move(name));
  return names;
}

// Goes from the interface to its index, from the index to the device's state file, from there to a
// connection uuid, and from the uuid to the profile that bears it. A break anywhere in that chain
// gives the interface name.
std::string NetworkCardMirror::ConnectionName(const std::string& ifname) const {
  int64_t index = InterfaceIndex(sources_.system.sysClassNet, ifname);
  if (index == INT64_MAX) return ifname;
  std::string state = sources_.networkManagerDevices + "/" + std::to_string(index);
  std::string managed = KeyFileValue(state, "device", "managed");
  std::string uuid = KeyFileValue(state, "device", "connection-uuid");
  if ((managed != "true" && managed != "1") || uuid.empty()) return ifname;
  for (const std::string& dir : sources_.networkManagerConnections) {
    for (const std::string& file : DirectoryEntries(dir)) {
      std::string profile = dir + "/" + file;
      if (KeyFileValue(profile, "connection", "uuid") != uuid) continue;
      std::string id = KeyFileValue(profile, "connection", "id");
      if (!id.empty()) return id;
      // A profile without an id is named by its file.
      return file.substr(0, file.rfind(".nmconnection"));
    }
  }
  return ifname;
}

int32_t NetworkCardMirror::Update(RegistryApi& registry) const {
  const std::vector<std::string> interfaces = Interfaces();
  FirstError result;
  result.Note(UpdateCards(registry, interfaces));
  for (const std::string& ifname : interfaces) result.Note(UpdateConnection(registry, ifname));
  return result.code;
}

int32_t NetworkCardMirror::UpdateCards(RegistryApi& registry,
                                       const std::vector<std::string>& interfaces) const {
  OpenedKey cards(registry);
  if (int32_t rc = cards.Create(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards)) return rc;
  FirstError result;
  // A card whose interface is still there keeps its number; the others go.
  std::map<std::string, std::string> cardOf;
  std::set<std::string> numbers;
  for (const std::string& card : SubkeyNames(registry, cards.handle())) {
    std::optional<std::string> service;
    {
      OpenedKey key(registry);
      if (key.Create(cards.handle(), card) == ERROR_SUCCESS)
        service = ReadString(registry, key.handle(), "ServiceName");
    }
    bool present = service && std::count(interfaces.begin(), interfaces.end(), *service) != 0;
    // emplace fails when an earlier card already serves the same interface, so a duplicate is
    // deleted just like a card whose interface has gone.
    if (present && cardOf.emplace(*service, card).second)
      numbers.insert(card);
    else
      result.Note(DeleteTree(registry, cards.handle(), card));
  }
  int next = 1;
  for (const std::string& ifname : interfaces) {
    std::string& card = cardOf[ifname];
    // Takes the lowest free number. With cards 1 and 3 kept, a new interface gets 2 and the one
    // after it 4, as `next` carries on from one interface to the next.
    for (; card.empty(); ++next)
      if (numbers.insert(std::to_string(next)).second) card = std::to_string(next);
    OpenedKey key(registry);
    if (int32_t rc = key.Create(cards.handle(), card)) {
      result.Note(rc);
      continue;
    }
    result.Note(WriteString(registry, key.handle(), "ServiceName", ifname));
    result.Note(WriteString(registry, key.handle(), "Description",
                            InterfaceDescription(ifname, sources_.system)));
  }
  return result.code;
}

int32_t NetworkCardMirror::UpdateConnection(RegistryApi& registry,
                                            const std::string& ifname) const {
  OpenedKey connection(registry);
  std::string path = std::string(RegistryPaths::kNetworkClass) + "\\" + ifname + "\\Connection";
  if (int32_t rc = connection.Create(HKEY_LOCAL_MACHINE, path)) return rc;
  FirstError result;
  result.Note(WriteString(registry, connection.handle(), "Name", ConnectionName(ifname)));
  result.Note(WriteString(registry, connection.handle(), "PnpInstanceID", "NET\\" + ifname));
  return result.code;
}
