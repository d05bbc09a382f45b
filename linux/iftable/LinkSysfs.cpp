/*
 * Turns the small text files of one interface's sysfs directory into numbers and link attributes.
 * ReadAttribute fetches a file's text, the parsers reject what they cannot read whole, and the
 * outer functions decide what a missing value means: speed 0, no index, or a default in the link.
 * The files are read one after another, so the attributes of a link are not taken at a single
 * instant.
 */
#include "linux/iftable/LinkSysfs.h"

#include <fcntl.h>
#include <linux/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <map>

#include "linux/iftable/InterfaceDescription.h"
#include "linux/system/BoundedFile.h"

namespace {

std::optional<std::string> ReadAttribute(const std::string& sysClassNet, const std::string& name,
                                         const char* attribute) {
  // The name becomes part of a path, so it is checked before the path is built.
  if (!IsInterfaceName(name)) return std::nullopt;
  std::optional<std::string> text = BoundedFile::Read(sysClassNet + "/" + name + "/" + attribute,
                                                      BoundedFile::kMaxAttributeBytes);
  if (!text) return std::nullopt;
  // Trailing newlines and spaces go, since ParseNumber wants digits to the very end and callers
  // compare the text exactly, as with "1" for the carrier.
  std::string value = std::move(*text);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// Gives a number only where the whole text is one that fits T: "70000" read as uint16_t gives
// none, as do "12ab" and an empty text.
template <class T>
std::optional<T> ParseNumber(const std::optional<std::string>& text, int base = 10) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // from_chars does not take a "0x" prefix: "0x1003" is parsed as "1003", giving 4099.
  if (base == 16 && digits.starts_with("0x")) digits.remove_prefix(2);
  T value{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::vector<uint8_t> ParseAddress(const std::string& text) {
  std::vector<uint8_t> octets;
  // Steps over two digits and a separator: "02:42:ac" is read at 0, 3 and 6. One bad pair empties
  // the result, so a partial address is not returned.
  for (size_t at = 0; at + 2 <= text.size(); at += 3) {
    auto octet = ParseNumber<uint8_t>(text.substr(at, 2), 16);
    if (!octet) return {};
    octets.push_back(*octet);
  }
  return octets;
}

uint8_t OperStateOf(const std::optional<std::string>& text) {
  static const std::map<std::string, uint8_t> kStates = {{"notpresent", IF_OPER_NOTPRESENT},
                                                         {"down", IF_OPER_DOWN},
                                                         {"lowerlayerdown", IF_OPER_LOWERLAYERDOWN},
                                                         {"testing", IF_OPER_TESTING},
                                                         {"dormant", IF_OPER_DORMANT},
                                                         {"up", IF_OPER_UP}};
  // A missing file and a word not in the map both read as the unknown state.
  auto found = text ? kStates.find(*text) : kStates.end();
  return found == kStates.end() ? uint8_t{IF_OPER_UNKNOWN} : found->second;
}

}  // namespace

uint64_t LinkSpeed(const std::string& sysClassNet, const std::string& name) {
  constexpr uint64_t kBitsPerMbit = 1000000;
  // Parsed as signed so that "-1" is a number, which the check below turns into 0. A value of 1000
  // becomes 1000000000.
  auto mbits = ParseNumber<int64_t>(ReadAttribute(sysClassNet, name, "speed"));
  // The kernel's speed is a 32-bit count of Mbit/s: far from overflowing 64 bits in bits.
  if (!mbits || *mbits <= 0 || static_cast<uint64_t>(*mbits) > UINT64_MAX / kBitsPerMbit) return 0;
  return static_cast<uint64_t>(*mbits) * kBitsPerMbit;
}

bool IsWireless(const std::string& sysClassNet, const std::string& name) {
  struct stat st {};
  // These paths do not go through ReadAttribute, so the name is checked here, before they are
  // built. Either entry is enough.
  return IsInterfaceName(name) &&
         (stat((sysClassNet + "/" + name + "/wireless").c_str(), &st) == 0 ||
          stat((sysClassNet + "/" + name + "/phy80211").c_str(), &st) == 0);
}

std::optional<int32_t> LinkIndexFromSysfs(const std::string& sysClassNet, const std::string& name) {
  auto index = ParseNumber<int32_t>(ReadAttribute(sysClassNet, name, "ifindex"));
  if (!index || *index <= 0) return std::nullopt;
  return index;
}

std::optional<LinkAttributes> LinkAttributesFromSysfs(const std::string& sysClassNet,
                                                      const std::string& name) {
  // The index decides whether there is a link at all. Once it is read, a missing file only leaves
  // its default, so an interface that vanishes midway can still return a link with zeros and an
  // empty address.
  auto index = LinkIndexFromSysfs(sysClassNet, name);
  if (!index) return std::nullopt;
  LinkAttributes link;
  link.index = *index;
  link.name = name;
  link.arphrd = ParseNumber<uint16_t>(ReadAttribute(sysClassNet, name, "type")).value_or(0);
  link.flags = ParseNumber<uint32_t>(ReadAttribute(sysClassNet, name, "flags"), 16).value_or(0);
  link.operState = OperStateOf(ReadAttribute(sysClassNet, name, "operstate"));
  // sysfs gives the configured flags; rtnetlink adds the running state, which the table's
  // status of links in the "unknown" state depends on.
  if ((link.flags & IFF_UP) && ReadAttribute(sysClassNet, name, "carrier") == "1")
    link.flags |= IFF_RUNNING | IFF_LOWER_UP;
  link.mtu = ParseNumber<uint32_t>(ReadAttribute(sysClassNet, name, "mtu")).value_or(0);
  link.address = ParseAddress(ReadAttribute(sysClassNet, name, "address").value_or(""));
  link.txQueueLen =
      ParseNumber<uint32_t>(ReadAttribute(sysClassNet, name, "tx_queue_len")).value_or(0);
  return link;
}
