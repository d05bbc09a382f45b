/*
 * Turns the body of one rtnetlink link message into a LinkAttributes value and translates the
 * kernel's codes into IfTable constants. FromNewLink does the parsing and fills the fields; the
 * other methods only read them, so they can be called in any order. The payload has to start at
 * the ifinfomsg, past the netlink message header.
 */
#include "linux/iftable/LinkAttributes.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <cstring>

#include "linux/iftable/NetlinkAttributes.h"
#include "platform/IfTable.h"

std::optional<LinkAttributes> LinkAttributes::FromNewLink(std::span<const uint8_t> payload) {
  ifinfomsg info;
  if (payload.size() < sizeof info) return std::nullopt;
  // Copied out because the byte span promises no alignment for ifinfomsg. The struct is 16 bytes,
  // already a multiple of 4, so the size check also keeps the subspan below in range.
  std::memcpy(&info, payload.data(), sizeof info);
  NetlinkAttributes attributes(payload.subspan(NLMSG_ALIGN(sizeof info)), IFLA_MAX);
  auto name = attributes.String(IFLA_IFNAME);
  // Name and positive index are required; the attributes below fall back to defaults.
  if (!name || name->empty() || info.ifi_index <= 0) return std::nullopt;

  LinkAttributes link;
  link.index = info.ifi_index;
  link.name = *name;
  link.arphrd = info.ifi_type;
  link.flags = info.ifi_flags;
  link.operState = attributes.Value<uint8_t>(IFLA_OPERSTATE).value_or(IF_OPER_UNKNOWN);
  link.mtu = attributes.Value<uint32_t>(IFLA_MTU).value_or(0);
  link.txQueueLen = attributes.Value<uint32_t>(IFLA_TXQLEN).value_or(0);
  // Interface indexes start at 1, so 0 means no master.
  link.master = static_cast<int32_t>(attributes.Value<uint32_t>(IFLA_MASTER).value_or(0));
  if (auto address = attributes.Get(IFLA_ADDRESS))
    link.address.assign(address->begin(), address->end());
  return link;
}

uint32_t LinkAttributes::IfType(bool wireless) const {
  using namespace IfTable;
  switch (arphrd) {
    case ARPHRD_ETHER:
      // Wi-Fi interfaces usually report ARPHRD_ETHER as well, so only the caller's flag separates
      // them from wired ones.
      return wireless ? IF_TYPE_IEEE80211 : IF_TYPE_ETHERNET_CSMACD;
    case ARPHRD_LOOPBACK:
      return IF_TYPE_SOFTWARE_LOOPBACK;
    case ARPHRD_PPP:
      return IF_TYPE_PPP;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return IF_TYPE_IEEE80211;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:  // tun devices and WireGuard: layer-3 tunnels without a hardware header
      return IF_TYPE_TUNNEL;
    default:
      return IF_TYPE_OTHER;
  }
}

uint32_t LinkAttributes::OperStatus() const {
  using namespace IfTable;
  switch (operState) {
    case IF_OPER_UP:
      return MIB_IF_OPER_STATUS_OPERATIONAL;
    case IF_OPER_DORMANT:
      return MIB_IF_OPER_STATUS_CONNECTED;
    case IF_OPER_NOTPRESENT:
      return MIB_IF_OPER_STATUS_UNREACHABLE;
    // A missing IFLA_OPERSTATE also lands here. IFF_UP without IFF_RUNNING gives disconnected.
    case IF_OPER_UNKNOWN:
      // Drivers that do not track the carrier (loopback, many virtual links) report "unknown".
      if ((flags & IFF_UP) && (flags & IFF_RUNNING)) return MIB_IF_OPER_STATUS_OPERATIONAL;
      return MIB_IF_OPER_STATUS_DISCONNECTED;
    default:
      return MIB_IF_OPER_STATUS_DISCONNECTED;  // down, lower layer down, testing
  }
}

bool LinkAttributes::Up() const {
  return (flags & IFF_UP) != 0;
}

// Follows the configured IFF_UP flag alone, so a link without carrier can be up here yet
// disconnected in OperStatus.
uint32_t LinkAttributes::AdminStatus() const {
  return Up() ? IfTable::MIB_IF_ADMIN_STATUS_UP : IfTable::MIB_IF_ADMIN_STATUS_DOWN;
}
