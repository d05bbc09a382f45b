#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"
#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"
#include "linux/iftable/LinkRow.h"
#include "linux/iftable/LinkSnapshot.h"
#include "linux/iftable/NetlinkSocket.h"

// Where the table is read from; tests replace any of them.
struct LinkTableSources {
  SocketFactory socket = KernelSocket;
  // Where set, opens the rtnetlink sockets in place of NetlinkSocket::Open over `socket`:
  // one bound to `groups` that receives into `receiveBytes`. Tests give a scripted kernel's.
  std::function<std::unique_ptr<NetlinkSocket>(uint32_t groups, size_t receiveBytes)> open{};
  std::string procNetDev = "/proc/net/dev";
  DescriptionSources sysfs{};
  // Runs in every read between learning the links and dumping their counters, where tests
  // make links vanish or appear in the middle of a read.
  std::function<void()> betweenDumps{};
  // How long a read waits for rtnetlink before it takes the counters from /proc/net/dev.
  std::chrono::milliseconds readDeadline{40};
  // Starts the reader's thread; tests give one that cannot (it throws std::system_error).
  std::function<std::thread(std::function<void()> run)> startThread =
      [](std::function<void()> run) { return std::thread(std::move(run)); };

  // An rtnetlink socket bound to `groups` that receives into `receiveBytes`, by `open` where
  // set; none when the kernel refuses.
  std::unique_ptr<NetlinkSocket> Open(uint32_t groups, size_t receiveBytes) const;
};

// Reads the live interface table in the MIB_IFTABLE layout, as long as the kernel takes.
//
// The attributes of each link (name, type, MTU, address, description, speed) are kept by index
// and read again only when the kernel announces a change of links: the announcements arrive
// among the replies of the counter dumps, and any announcement (or a lost one) makes the read
// dump the links again. The counters come from one RTM_GETSTATS dump per read; while the kernel
// refuses that dump (read by its errno, as iproute2 reads it), from the link dump, and the
// counter dump is asked again after a back-off. Where rtnetlink cannot be used, /proc/net/dev
// and sysfs give the table instead.
//
// With many links, most of a counter dump is the kernel gathering the statistics of links that
// pass no traffic (a veth's are summed over every CPU, its own and its peer's). A link that is
// not up sends nothing and is given nothing, so its byte counters stand still: the stack
// refuses to send on it, its queue is stopped, and a veth counts a packet (as its peer's sent
// and its own received) only once it was delivered, which a link that is down refuses. So where
// few links are live, a read that follows one that counted every row, with no change of links
// announced between, asks the kernel for the counters of the live links alone, in one datagram
// of RTM_GETSTATS requests, and the others keep the counters of the latest read. Live are the
// links that are up and those that others are enslaved to, since a bond's counters are its
// members' sums and move while it is down. A link going up or down is announced, and a read
// that takes the announcement dumps the links and then all their counters, after the change:
// the counters kept for a link that is down were read after it went down, and those of a link
// that came up are read from the first read that knows it, so no byte is lost or counted
// twice. Even a packet that a veth's peer sends past its queue, with a packet socket, counts as
// a drop on the peer (Linux 7.3), none on the link that is down.
//
// dwLastChange is the up-time (steady clock, hundredths of a second) at which the link was
// first seen in its current status; links that are there at the first read have been in it
// since before the table was watched, and report 0 for it, as SNMP's ifLastChange does.
class LinkReader {
 public:
  explicit LinkReader(LinkTableSources sources = {});

  // The table as it is now into `out`; false when neither rtnetlink nor /proc/net/dev can be
  // read.
  bool Read(LinkSnapshot& out);

 private:
  struct Link {
    LinkAttributes attributes;
    uint32_t operStatus = 0;
    LinkRow row;  // without counters: those go into the table's copy
  };

  bool ReadFromNetlink();
  bool ReadNetlinkOnce();
  bool ReadFromProc();
  void StatsRefused(int error);
  bool Connect();
  void Disconnect();
  void Announced(uint16_t type, std::span<const uint8_t> payload);
  bool DumpLinks();
  NetlinkSocket::DumpResult TakeCounters(bool linksDumped);
  bool AskLive();
  void Stats(uint16_t type, std::span<const uint8_t> payload);
  NetlinkSocket::DumpResult DumpCounters();
  void Update(const std::vector<LinkAttributes>& current);
  void Describe(Link& link);
  void Lay();
  void Prepare(LinkSnapshot& out) const;
  void Count(int32_t index, const LinkCounters& counters);
  void CountSlot(size_t slot, const LinkCounters& counters);
  void Render(LinkSnapshot& out);

  LinkTableSources sources_;
  // Link dumps, into a buffer that holds the largest link message. The counter dumps go to a
  // socket of their own, subscribed to the link announcements, which arrive among their replies:
  // a read that finds nothing announced costs one request and its reply. Its buffer is compact,
  // since the kernel allocates as much as the largest receive for every dump; an announcement
  // too long for it counts as lost, and makes room for the next. Each socket's room outlives
  // it, for the sockets that follow.
  std::unique_ptr<NetlinkSocket> requests_;
  std::unique_ptr<NetlinkSocket> counters_;
  size_t receiveBytes_ = NetlinkSocket::CompactReceiveBytes();  // of counters_
  size_t requestBytes_ = NetlinkSocket::kLargeReceiveBytes;     // of requests_
  bool reconnect_ = false;         // the sockets are not to be used again
  bool oversized_ = false;         // a reply of this read did not fit the buffer
  std::map<int32_t, Link> links_;  // in index order, the table's row order
  std::set<int32_t> announced_;    // links whose sysfs attributes are read again
  bool linksStale_ = true;
  bool rereadAll_ = true;
  bool linkCounters_ = false;  // this read takes the counters from the link dump
  uint32_t statsBackOff_ = 0;  // reads to wait after the latest refusal of RTM_GETSTATS
  uint32_t statsRetryIn_ = 0;  // reads left before it is asked again
  bool watched_ = false;       // a first set of links has been seen
  uint64_t read_ = 0;
  // The table itself: the rows of links_ laid out in index order, one slot per link, whose
  // counters each read writes in place into the snapshot it fills. Laid out again after the
  // links change; a snapshot whose layout is the current one takes only the counters, so that
  // the few snapshots that take turns need no copy of their rows from one read to the next.
  LinkSnapshot* target_ = nullptr;  // of the read under way
  uint64_t layout_ = 0;
  std::vector<int32_t> slots_;       // the link index of each row
  std::vector<uint64_t> countedIn_;  // per row, the read whose counters it holds
  size_t counted_ = 0;               // rows counted in this read
  size_t cursor_ = 0;                // the row the next counters most likely belong to
  bool laid_ = false;
  // Per row, the counters of the latest read, which stand for a link that is not live; valid
  // where that read counted every row.
  std::vector<LinkCounters> standing_;
  bool standingValid_ = false;
  std::vector<uint8_t> asks_;  // the RTM_GETSTATS requests (if_stats_msg) of the live links
  bool refusesAsks_ = false;   // the kernel does not answer them
};
