/*
 * Brings the registry's card and connection keys into line with the interfaces that interfaces_
 * reports. Update first has UpdateCards match the numbered card keys to interfaces by their
 * ServiceName, then has UpdateConnection fill one Connection key for each interface. A failure in
 * one key does not stop the work on the others; the first code is returned at the end.
 */
#include "linux/mirror/NetworkCardMirror.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "linux/mirror/MirrorKey.h"
#include "platform/RegistryPaths.h"

using namespace Registry;

namespace {

// Keeps the first failure while the work goes on.
struct FirstError {
  int32_t code = ERROR_SUCCESS;
  void Note(int32_t rc) {
    if (code == ERROR_SUCCESS) code = rc;
  }
};

}  // namespace

NetworkCardMirror::NetworkCardMirror(Sources sources)
    : system_(sources.system),
      interfaces_(sources.system),
      networkManager_(std::move(sources.networkManagerDevices),
                      std::move(sources.networkManagerConnections)) {}

std::vector<std::string> NetworkCardMirror::Interfaces() const {
  return interfaces_.WithDevice();
}

// The interface's own name stands in when it has no index or no active connection name.
std::string NetworkCardMirror::ConnectionName(const std::string& ifname) const {
  std::optional<int64_t> index = interfaces_.Index(ifname);
  if (!index) return ifname;
  return networkManager_.ActiveName(*index).value_or(ifname);
}

int32_t NetworkCardMirror::Update(RegistryApi& registry) const {
  // One list serves both steps, so cards and connections cover the same interfaces.
  const std::vector<std::string> interfaces = Interfaces();
  FirstError result;
  result.Note(UpdateCards(registry, interfaces));
  for (const std::string& ifname : interfaces) result.Note(UpdateConnection(registry, ifname));
  return result.code;
}

int32_t NetworkCardMirror::UpdateCards(RegistryApi& registry,
                                       const std::vector<std::string>& interfaces) const {
  MirrorKey cards(registry);
  if (int32_t rc = cards.Create(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards)) return rc;
  FirstError result;
  // A card whose interface is still there keeps its number; the others go.
  std::map<std::string, std::string> cardOf;
  std::set<std::string> numbers;
  for (const std::string& card : cards.SubkeyNames()) {
    std::optional<std::string> service;
    {
      // The block closes this handle before DeleteTree may remove the card.
      MirrorKey key(registry);
      if (key.Create(cards.handle(), card) == ERROR_SUCCESS) service = key.String("ServiceName");
    }
    bool present = service && std::count(interfaces.begin(), interfaces.end(), *service) != 0;
    // emplace refuses a second card with the same ServiceName, so the first one listed stays and
    // the duplicate is deleted.
    if (present && cardOf.emplace(*service, card).second)
      numbers.insert(card);
    else
      result.Note(cards.DeleteTree(card));
  }
  int next = 1;
  for (const std::string& ifname : interfaces) {
    // An interface without a card gets an empty string here and takes the lowest free number: with
    // 1 and 3 kept, two new interfaces get 2 and 4.
    std::string& card = cardOf[ifname];
    for (; card.empty(); ++next)
      if (numbers.insert(std::to_string(next)).second) card = std::to_string(next);
    MirrorKey key(registry);
    if (int32_t rc = key.Create(cards.handle(), card)) {
      result.Note(rc);
      continue;
    }
    // WriteString skips a value that already holds the text, so a kept card is not rewritten.
    result.Note(key.WriteString("ServiceName", ifname));
    result.Note(key.WriteString("Description", InterfaceDescription(ifname, system_)));
  }
  return result.code;
}

int32_t NetworkCardMirror::UpdateConnection(RegistryApi& registry,
                                            const std::string& ifname) const {
  MirrorKey connection(registry);
  std::string path = std::string(RegistryPaths::kNetworkClass) + "\\" + ifname + "\\Connection";
  if (int32_t rc = connection.Create(HKEY_LOCAL_MACHINE, path)) return rc;
  FirstError result;
  result.Note(connection.WriteString("Name", ConnectionName(ifname)));
  result.Note(connection.WriteString("PnpInstanceID", "NET\\" + ifname));
  return result.code;
}
