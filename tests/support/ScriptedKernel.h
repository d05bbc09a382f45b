#pragma once

#include <errno.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/iftable/NetlinkSocket.h"
#include "support/NetlinkMessage.h"

// An rtnetlink of a few links that answers from a script. Every socket the reader opens is one
// end of a socketpair; a thread per pair reads the requests at the other end and sends the
// answers back, as the kernel would: the model's own, unless `answer` gives others.
class ScriptedKernel {
 public:
  using Datagrams = std::vector<std::vector<uint8_t>>;

  struct Link {
    int32_t index;
    std::string name;
    uint64_t inOctets, outOctets;
    bool up = true;
  };
  std::vector<Link> links;
  // Answers in place of the model's for request `type` with sequence `seq`; none keeps the
  // model's. Called on the kernel's threads, one request at a time.
  std::function<std::optional<Datagrams>(uint16_t type, uint32_t seq)> answer;

  ~ScriptedKernel() {
    for (int fd : peers_) shutdown(fd, SHUT_RDWR);
    for (auto& t : threads_) t.join();
    for (int fd : peers_) close(fd);
  }

  // For LinkTableSources::open.
  std::unique_ptr<NetlinkSocket> Open(uint32_t groups, size_t receiveBytes) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    std::lock_guard lock(mutex_);
    peers_.push_back(ends[1]);
    if (groups != 0) subscribed_.push_back(ends[1]);
    threads_.emplace_back([this, peer = ends[1]] { Serve(peer); });
    return NetlinkSocket::Adopt(ends[0], receiveBytes);
  }

  // A change of the first link announced to every socket subscribed to the link group, as the
  // kernel announces one: a notification, sequence number 0, among whatever else it sends.
  void Announce() { Announce(RTM_NEWLINK, links.empty() ? 1 : links[0].index); }
  // The deletion of the link at `index`, announced so.
  void AnnounceDeleted(int32_t index) { Announce(RTM_DELLINK, index); }

  // The types of the requests so far, in order.
  std::vector<uint16_t> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The model's answer to a dump of `type`: one message per link, then the end of the dump.
  Datagrams Model(uint16_t type, uint32_t seq) const {
    std::vector<uint8_t> datagram;
    for (const Link& link : links) {
      auto m = type == RTM_GETLINK ? NewLink(link, seq) : NewStats(link, seq);
      datagram.insert(datagram.end(), m.begin(), m.end());
    }
    auto done = Done(seq, 0);
    datagram.insert(datagram.end(), done.begin(), done.end());
    return {datagram};
  }

  static std::vector<uint8_t> Done(uint32_t seq, int32_t error) {
    NetlinkMessage m(NLMSG_DONE, NLM_F_MULTI, seq);
    m.Append(error);
    return m.Bytes();
  }
  // An error answer of `bytes` bytes (the whole nlmsgerr by default), with `error` in it.
  static std::vector<uint8_t> Error(uint32_t seq, int32_t error, size_t bytes = sizeof(nlmsgerr)) {
    nlmsgerr e{};
    e.error = error;
    NetlinkMessage m(NLMSG_ERROR, 0, seq);
    m.Raw(&e, bytes);
    return m.Bytes();
  }

 private:
  void Announce(uint16_t type, int32_t index) {
    ifinfomsg info{};
    info.ifi_index = index;
    NetlinkMessage m(type, 0, 0);
    m.Append(info);
    const auto bytes = m.Bytes();
    std::lock_guard lock(mutex_);
    for (int fd : subscribed_) (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  static rtnl_link_stats64 Stats(const Link& link) {
    rtnl_link_stats64 s{};
    s.rx_bytes = link.inOctets;
    s.tx_bytes = link.outOctets;
    return s;
  }

  // As the kernel gives a link: its header, name, MTU, state and 64-bit statistics.
  static std::vector<uint8_t> NewLink(const Link& link, uint32_t seq) {
    ifinfomsg info{};
    info.ifi_index = link.index;
    info.ifi_type = ARPHRD_ETHER;
    info.ifi_flags = link.up ? IFF_UP | IFF_RUNNING : 0;
    NetlinkMessage m(RTM_NEWLINK, NLM_F_MULTI, seq);
    m.Append(info);
    m.String(IFLA_IFNAME, link.name);
    m.Value(IFLA_MTU, uint32_t{1500});
    m.Value(IFLA_OPERSTATE, uint8_t{IF_OPER_UP});
    m.Value(IFLA_STATS64, Stats(link));
    return m.Bytes();
  }

  static std::vector<uint8_t> NewStats(const Link& link, uint32_t seq) {
    if_stats_msg header{};
    header.ifindex = static_cast<uint32_t>(link.index);
    NetlinkMessage m(RTM_NEWSTATS, NLM_F_MULTI, seq);
    m.Append(header);
    m.Value(IFLA_STATS_LINK_64, Stats(link));
    return m.Bytes();
  }

  void Serve(int peer) {
    std::vector<uint8_t> request(4096);
    for (;;) {
      ssize_t n = recv(peer, request.data(), request.size(), 0);
      if (n < static_cast<ssize_t>(sizeof(nlmsghdr))) return;  // the reader's end is closed
      for (size_t at = 0; at + sizeof(nlmsghdr) <= static_cast<size_t>(n);) {
        nlmsghdr h;
        std::memcpy(&h, request.data() + at, sizeof h);
        if (h.nlmsg_len < sizeof h) return;
        for (const auto& d : AnswerTo(h))
          if (send(peer, d.data(), d.size(), MSG_NOSIGNAL) < 0) return;
        at += NLMSG_ALIGN(h.nlmsg_len);
      }
    }
  }

  Datagrams AnswerTo(const nlmsghdr& h) {
    std::lock_guard lock(mutex_);
    requests_.push_back(h.nlmsg_type);
    auto scripted = answer ? answer(h.nlmsg_type, h.nlmsg_seq) : std::nullopt;
    if (scripted) return *scripted;
    return Model(h.nlmsg_type, h.nlmsg_seq);
  }

  std::mutex mutex_;
  std::vector<uint16_t> requests_;
  std::vector<int> peers_;
  std::vector<int> subscribed_;
  std::vector<std::thread> threads_;
};
