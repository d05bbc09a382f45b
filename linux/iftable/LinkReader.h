#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "linux/iftable/InterfaceDescription.h"
#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"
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

// Reads the links of the namespace and their counters from rtnetlink, as long as the kernel
// takes: the rtnetlink side of the table, which another class lays out (IfTableLayout) or
// reads the counters of.
//
// What is shown of each link (name, type, MTU, address, description, speed) is kept by index
// and read again only when the kernel announces a change of links: the announcements arrive
// among the replies of the counter dumps, and any announcement (or a lost one) makes the read
// dump the links again. The counters come from one RTM_GETSTATS dump per read; while the kernel
// refuses that dump (read by its errno, as iproute2 reads it), from the link dump, and the
// counter dump is asked again after a back-off. Where rtnetlink cannot be used, /proc/net/dev
// and sysfs give the links instead.
//
// Every link's counters are dumped at every read. Asking for the links that are up alone, and
// keeping the counters of those that are down, paid only where most links were down; the
// veths of containers are up, and with them up it never applied (bench/footprint.sh).
//
// dwLastChange is the up-time (steady clock, hundredths of a second) at which the link was
// first seen in its current status; links that are there at the first read have been in it
// since before the table was watched, and report 0 for it, as SNMP's ifLastChange does.
class LinkReader {
 public:
  explicit LinkReader(LinkTableSources sources = {});

  // The links as they are now, and their counters, into `out`; false when neither rtnetlink
  // nor /proc/net/dev can be read. A read that finds the links as the previous one did gives
  // `out` the same list of links.
  bool Read(LinkSnapshot& out);

 private:
  bool ReadFromNetlink();
  bool ReadNetlinkOnce();
  bool ReadFromProc();
  void StatsRefused(int error);
  bool Connect();
  void Disconnect();
  void Announced(uint16_t type, std::span<const uint8_t> payload);
  bool DumpLinks();
  void Stats(uint16_t type, std::span<const uint8_t> payload);
  NetlinkSocket::DumpResult DumpCounters();
  void Update(const std::vector<LinkAttributes>& current);
  void Describe(LinkShown& link);
  void List();
  void Count(int32_t index, const LinkCounters& counters);
  void Finish(LinkSnapshot& out);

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
  bool reconnect_ = false;              // the sockets are not to be used again
  bool oversized_ = false;              // a reply of this read did not fit the buffer
  std::map<int32_t, LinkShown> links_;  // in index order
  std::set<int32_t> announced_;         // links whose sysfs attributes are read again
  bool linksStale_ = true;
  bool rereadAll_ = true;
  bool linkCounters_ = false;  // this read takes the counters from the link dump
  uint32_t statsBackOff_ = 0;  // reads to wait after the latest refusal of RTM_GETSTATS
  uint32_t statsRetryIn_ = 0;  // reads left before it is asked again
  bool watched_ = false;       // a first set of links has been seen
  uint64_t read_ = 0;
  // links_ as the snapshots share it, and the index of each of its links; listed again only
  // when the links change.
  std::shared_ptr<const LinkSnapshot::Links> listed_;
  std::vector<int32_t> slots_;
  bool listedCurrent_ = false;
  LinkSnapshot* target_ = nullptr;   // of the read under way
  std::vector<uint64_t> countedIn_;  // per link of the list, the read whose counters it holds
  size_t counted_ = 0;               // links counted in this read
  size_t cursor_ = 0;                // the slot the next counters most likely belong to
};
