/*
 * Builds one rtnetlink request per link change and waits for the kernel's acknowledgement before
 * returning. Each public call fills a message with a header and attributes, then hands it to Send,
 * which numbers it, writes it to the one socket and reads until the matching answer arrives. The
 * socket and the sequence counter are shared by the calls without a lock.
 */
#include "support/LinkRequests.h"

#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/NetlinkMessage.h"

// A request that the kernel acknowledges, with or without an error.
class LinkRequests::Message : public NetlinkMessage {
 public:
  Message(uint16_t type, uint16_t flags)
      : NetlinkMessage(type, static_cast<uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags)) {}
  void U32(uint16_t type, uint32_t value) { Value(type, value); }
  void Name(uint16_t type, const std::string& text) { String(type, text); }
};

LinkRequests::LinkRequests() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
  if (fd_ < 0) throw std::runtime_error("no rtnetlink socket");
}

LinkRequests::~LinkRequests() {
  close(fd_);
}

int LinkRequests::AddVethPair(const std::string& name, const std::string& peer, uint32_t group) {
  // With NLM_F_EXCL a name already in use comes back as EEXIST instead of changing the existing
  // link.
  Message m(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL);
  m.Append(ifinfomsg{});
  m.Name(IFLA_IFNAME, name);
  if (group != 0) m.U32(IFLA_GROUP, group);
  size_t info = m.Open(IFLA_LINKINFO);
  m.Name(IFLA_INFO_KIND, "veth");
  size_t data = m.Open(IFLA_INFO_DATA);
  // The peer is described like a link of its own: its ifinfomsg comes first inside the nest, then
  // its attributes. The nests close innermost first.
  size_t peerInfo = m.Open(VETH_INFO_PEER);
  m.Append(ifinfomsg{});
  m.Name(IFLA_IFNAME, peer);
  if (group != 0) m.U32(IFLA_GROUP, group);
  m.Close(peerInfo);
  m.Close(data);
  m.Close(info);
  return Send(m);
}

int LinkRequests::DeleteGroup(uint32_t group) {
  Message m(RTM_DELLINK, 0);
  m.Append(ifinfomsg{});
  m.U32(IFLA_GROUP, group);
  return Send(m);
}

int LinkRequests::SetUp(const std::string& name) {
  Message m(RTM_NEWLINK, 0);
  // ifi_change masks ifi_flags, so only IFF_UP changes. Index 0 leaves the kernel to find the link
  // by name.
  m.Append(ifinfomsg{.ifi_family = AF_UNSPEC,
                     .__ifi_pad = 0,
                     .ifi_type = 0,
                     .ifi_index = 0,
                     .ifi_flags = IFF_UP,
                     .ifi_change = IFF_UP});
  m.Name(IFLA_IFNAME, name);
  return Send(m);
}

int LinkRequests::Delete(const std::string& name) {
  Message m(RTM_DELLINK, 0);
  m.Append(ifinfomsg{});
  m.Name(IFLA_IFNAME, name);
  return Send(m);
}

int LinkRequests::Send(Message& message) {
  // A new number per request lets the loop below pass over answers to earlier ones.
  const uint32_t seq = ++seq_;
  message.Sequence(seq);
  std::vector<uint8_t> bytes = message.Bytes();
  if (send(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return errno;
  // The answer is an error message, 0 for success, carrying our sequence number.
  alignas(nlmsghdr) uint8_t answer[8192];
  for (;;) {
    ssize_t n = recv(fd_, answer, sizeof answer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, static_cast<size_t>(n));
         h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_seq != seq || h->nlmsg_type != NLMSG_ERROR) continue;
      nlmsgerr error;
      std::memcpy(&error, NLMSG_DATA(h), sizeof error);
      // The kernel reports a negative errno: -17 is returned as 17 (EEXIST), 0 stays 0.
      return -error.error;
    }
  }
}
