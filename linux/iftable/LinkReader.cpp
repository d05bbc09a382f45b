#include "linux/iftable/LinkReader.h"

#include <errno.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>

#include "linux/iftable/LinkProcNetDev.h"
#include "linux/iftable/LinkSysfs.h"
#include "runtime/LittleEndian.h"
#include "runtime/Uptime.h"

namespace {

// A dump that the kernel flags as interrupted (the links changed meanwhile) is asked again.
constexpr int kDumpAttempts = 3;
// Reads between a refused counter dump and the next try: 2, 4, ... up to 128 (a minute at the
// program's two reads a second).
constexpr uint32_t kFirstStatsBackOff = 2;
constexpr uint32_t kLastStatsBackOff = 128;
// The live links' counters are asked for one by one where at most one link in this many is
// live: each answer is a datagram of its own, a system call (about 2 µs), where a dump costs
// the kernel about 0.66 µs a link.
constexpr size_t kAskOneIn = 8;

template <class T>
std::span<const uint8_t> BytesOf(const T& header) {
  return {reinterpret_cast<const uint8_t*>(&header), sizeof header};
}

}  // namespace

LinkReader::LinkReader(LinkTableSources sources) : sources_(std::move(sources)) {}

bool LinkReader::Read(LinkSnapshot& out) {
  ++read_;
  counted_ = 0;
  target_ = &out;
  bool ok = ReadFromNetlink() || ReadFromProc();
  if (ok) Render(out);
  target_ = nullptr;
  return ok;
}

bool LinkReader::ReadFromNetlink() {
  oversized_ = false;
  if (ReadNetlinkOnce()) return true;
  // A reply larger than a receive buffer: the socket has made room for it since.
  return oversized_ && ReadNetlinkOnce();
}

bool LinkReader::ReadNetlinkOnce() {
  using Result = NetlinkSocket::DumpResult;
  if (!requests_ && !Connect()) return false;
  bool ok = true;
  linkCounters_ = statsRetryIn_ > 0;
  if (linkCounters_) {
    --statsRetryIn_;
  } else {
    const bool dumped = linksStale_;
    if (dumped) ok = DumpLinks();
    if (sources_.betweenDumps) sources_.betweenDumps();
    Result counted = ok ? TakeCounters(dumped) : Result::Failed;
    // Links announced since the last read: read them, and their counters, again.
    if (counted == Result::Done && linksStale_) {
      ok = DumpLinks();
      counted = ok ? DumpCounters() : Result::Failed;
    }
    if (counted == Result::Refused) StatsRefused(counters_->Error());
    if (counted == Result::Done) statsBackOff_ = 0;
    ok = counted == Result::Done || counted == Result::Refused;
  }
  if (ok && linkCounters_) ok = DumpLinks();  // the link dump carries the counters too
  if (!ok || reconnect_) Disconnect();
  return ok;
}

// The kernel refused the counter dump with `error`. This read takes the counters from the
// link dump, as the next ones do where the kernel does not know the request (one older than
// RTM_GETSTATS, or one that does not take the request's filter): the dump is asked again after
// a back-off that doubles with each refusal, so that a kernel that refuses for a while, or
// once, is not given up for the whole run.
void LinkReader::StatsRefused(int error) {
  linkCounters_ = true;
  switch (error) {
    case EBUSY:  // the socket is still in a dump it gave up: a new one is not
      reconnect_ = true;
      [[fallthrough]];
    case EINTR:
    case EAGAIN:
    case ENOBUFS:
    case ENOMEM:
      return;  // passing: the next read asks again
    default:
      statsBackOff_ = std::clamp(2 * statsBackOff_, kFirstStatsBackOff, kLastStatsBackOff);
      statsRetryIn_ = statsBackOff_;
  }
}

std::unique_ptr<NetlinkSocket> LinkTableSources::Open(uint32_t groups, size_t receiveBytes) const {
  if (open) return open(groups, receiveBytes);
  return NetlinkSocket::Open(socket, groups, receiveBytes);
}

bool LinkReader::Connect() {
  // Subscribed before the first dump, so that no change falls between the two.
  counters_ = sources_.Open(RTMGRP_LINK, receiveBytes_);
  requests_ = counters_ ? sources_.Open(0, requestBytes_) : nullptr;
  if (!requests_) {
    Disconnect();
    return false;
  }
  counters_->OnNotification(
      [this](uint16_t type, uint16_t, auto payload) { Announced(type, payload); },
      [this] { linksStale_ = rereadAll_ = true; });
  linksStale_ = true;
  rereadAll_ = true;  // changes while unwatched were not announced
  return true;
}

void LinkReader::Disconnect() {
  // The room their replies needed stays for the next sockets.
  if (counters_) receiveBytes_ = counters_->ReceiveBytes();
  if (requests_) requestBytes_ = requests_->ReceiveBytes();
  requests_.reset();
  counters_.reset();
  reconnect_ = false;
}

void LinkReader::Announced(uint16_t type, std::span<const uint8_t> payload) {
  if (type != RTM_NEWLINK && type != RTM_DELLINK) return;
  linksStale_ = true;
  ifinfomsg info;
  if (payload.size() >= sizeof info) {
    std::memcpy(&info, payload.data(), sizeof info);
    announced_.insert(info.ifi_index);
  }
}

bool LinkReader::DumpLinks() {
  std::vector<LinkAttributes> current;
  std::vector<std::pair<int32_t, LinkCounters>> counters;
  bool interrupted = true;
  for (int attempt = 0; interrupted && attempt < kDumpAttempts; ++attempt) {
    current.clear();
    counters.clear();
    ifinfomsg request{};
    request.ifi_family = AF_UNSPEC;
    auto result = requests_->Dump(
        RTM_GETLINK, BytesOf(request),
        [&](uint16_t type, uint16_t, auto payload) {
          if (type != RTM_NEWLINK) return;
          auto link = LinkAttributes::FromNewLink(payload);
          if (!link) return;
          if (linkCounters_)
            counters.emplace_back(link->index,
                                  LinkCounters::FromNewLink(payload).value_or(LinkCounters{}));
          current.push_back(std::move(*link));
        },
        interrupted);
    if (result != NetlinkSocket::DumpResult::Done) {
      oversized_ = oversized_ || result == NetlinkSocket::DumpResult::Oversized;
      return false;
    }
  }
  Update(current);
  for (const auto& [index, c] : counters) Count(index, c);
  // A dump that stayed interrupted may have missed a link: dump again on the next read.
  linksStale_ = interrupted;
  return true;
}

NetlinkSocket::DumpResult LinkReader::TakeCounters(bool linksDumped) {
  if (!linksDumped && AskLive()) return NetlinkSocket::DumpResult::Done;
  return DumpCounters();
}

// Where the latest read counted every row and no change of links was announced since, the
// counters of the links that stand still are those it took: only the live links are asked for.
bool LinkReader::AskLive() {
  const size_t live = asks_.size() / sizeof(if_stats_msg);
  if (!laid_ || !standingValid_ || refusesAsks_ || live * kAskOneIn > slots_.size()) return false;
  // The announcements queued before the requests come before their answers; with no request,
  // they are taken on their own.
  if (live == 0 && !counters_->TakeNotifications()) return false;
  cursor_ = 0;
  auto result =
      counters_->Ask(RTM_GETSTATS, asks_, sizeof(if_stats_msg),
                     [&](uint16_t type, uint16_t, auto payload) { Stats(type, payload); });
  oversized_ = oversized_ || result == NetlinkSocket::DumpResult::Oversized;
  // A link gone meanwhile is refused with ENODEV, and announced; any other refusal is the
  // kernel's not knowing the request, which the dump serves instead from now on.
  if (result == NetlinkSocket::DumpResult::Refused && counters_->Error() != ENODEV)
    refusesAsks_ = true;
  if (result != NetlinkSocket::DumpResult::Done || counted_ != live) return false;
  for (size_t slot = 0; slot < slots_.size(); ++slot)
    if (countedIn_[slot] != read_) CountSlot(slot, LinkCounters(standing_[slot]));
  return true;
}

void LinkReader::Stats(uint16_t type, std::span<const uint8_t> payload) {
  int32_t index = 0;
  if (type != RTM_NEWSTATS) return;
  if (auto c = LinkCounters::FromNewStats(payload, index)) Count(index, *c);
}

NetlinkSocket::DumpResult LinkReader::DumpCounters() {
  if_stats_msg request{};
  request.family = AF_UNSPEC;
  request.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
  auto result = NetlinkSocket::DumpResult::Done;
  bool interrupted = true;
  for (int attempt = 0; interrupted && attempt < kDumpAttempts; ++attempt) {
    cursor_ = 0;
    result = counters_->Dump(
        RTM_GETSTATS, BytesOf(request),
        [&](uint16_t type, uint16_t, auto payload) { Stats(type, payload); }, interrupted);
    if (result != NetlinkSocket::DumpResult::Done) break;
  }
  oversized_ = oversized_ || result == NetlinkSocket::DumpResult::Oversized;
  return result;
}

void LinkReader::Update(const std::vector<LinkAttributes>& current) {
  std::map<int32_t, Link> next;
  for (const LinkAttributes& attributes : current) {
    auto old = links_.find(attributes.index);
    Link link;
    bool known = old != links_.end();
    if (known) link = std::move(old->second);
    bool changed = !known || link.attributes != attributes;
    link.attributes = attributes;
    if (changed || rereadAll_ || announced_.count(attributes.index)) Describe(link);
    uint32_t status = attributes.OperStatus();
    if (!known || status != link.operStatus) {
      link.operStatus = status;
      link.row.OperStatus(status, watched_ ? UptimeCs() : 0);
    }
    next.emplace(attributes.index, std::move(link));
  }
  links_ = std::move(next);
  laid_ = false;
  announced_.clear();
  rereadAll_ = false;
  watched_ = true;
}

void LinkReader::Describe(Link& link) {
  const LinkAttributes& a = link.attributes;
  const std::string& sys = sources_.sysfs.sysClassNet;
  link.row.Attributes(a, a.IfType(IsWireless(sys, a.name)), LinkSpeed(sys, a.name),
                      InterfaceDescription(a.name, sources_.sysfs));
}

void LinkReader::Lay() {
  std::set<int32_t> masters;
  for (const auto& [index, link] : links_)
    if (link.attributes.master != 0) masters.insert(link.attributes.master);
  slots_.clear();
  asks_.clear();
  for (const auto& [index, link] : links_) {
    slots_.push_back(index);
    if (!link.attributes.Up() && !masters.count(index)) continue;
    if_stats_msg request{};
    request.family = AF_UNSPEC;
    request.ifindex = static_cast<uint32_t>(index);
    request.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    const auto bytes = BytesOf(request);
    asks_.insert(asks_.end(), bytes.begin(), bytes.end());
  }
  countedIn_.assign(slots_.size(), 0);
  standing_.assign(slots_.size(), LinkCounters{});
  standingValid_ = false;
  counted_ = 0;
  ++layout_;
  laid_ = true;
}

void LinkReader::Prepare(LinkSnapshot& out) const {
  if (out.layout == layout_) return;
  out.table.resize(IfTable::kHeaderSize + IfTable::kRowSize * slots_.size());
  out.names.clear();
  uint8_t* at = out.table.data() + IfTable::kHeaderSize;
  for (int32_t index : slots_) {
    const Link& link = links_.at(index);
    std::memcpy(at, link.row.Data(), IfTable::kRowSize);
    out.names.push_back(link.attributes.name);
    at += IfTable::kRowSize;
  }
  out.layout = layout_;
}

void LinkReader::Count(int32_t index, const LinkCounters& counters) {
  if (!laid_) Lay();
  size_t slot = cursor_;
  if (slot >= slots_.size() || slots_[slot] != index)
    slot = std::lower_bound(slots_.begin(), slots_.end(), index) - slots_.begin();
  if (slot == slots_.size() || slots_[slot] != index) {
    linksStale_ = true;  // a link that came after the latest dump of the links
    return;
  }
  CountSlot(slot, counters);
}

void LinkReader::CountSlot(size_t slot, const LinkCounters& counters) {
  Prepare(*target_);
  LinkRow::Counters(target_->table.data() + IfTable::kHeaderSize + IfTable::kRowSize * slot,
                    counters);
  standing_[slot] = counters;
  if (countedIn_[slot] != read_) ++counted_;
  countedIn_[slot] = read_;
  cursor_ = slot + 1;
}

bool LinkReader::ReadFromProc() {
  auto rows = ReadProcNetDev(sources_.procNetDev);
  if (!rows) return false;
  std::vector<LinkAttributes> current;
  std::vector<std::pair<int32_t, LinkCounters>> counters;
  for (const auto& [name, c] : *rows) {
    auto link = LinkAttributesFromSysfs(sources_.sysfs.sysClassNet, name);
    if (!link) {
      // Without sysfs, the name and its index still make a row.
      unsigned index = if_nametoindex(name.c_str());
      if (index == 0) continue;  // gone meanwhile
      link = LinkAttributes{.index = static_cast<int32_t>(index), .name = name};
    }
    counters.emplace_back(link->index, c);
    current.push_back(std::move(*link));
  }
  Update(current);
  for (const auto& [index, c] : counters) Count(index, c);
  linksStale_ = true;  // rtnetlink, when it works again, starts from a dump
  return true;
}

void LinkReader::Render(LinkSnapshot& out) {
  if (!laid_) Lay();
  Prepare(out);
  size_t rows = slots_.size();
  if (counted_ != rows) {
    // Links that went between the dump of the links and the dump of the counters: close up
    // the rows, and lay the table out afresh on the next read.
    rows = 0;
    uint8_t* first = out.table.data() + IfTable::kHeaderSize;
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
      if (countedIn_[slot] != read_) continue;
      if (rows != slot) {
        std::memmove(first + IfTable::kRowSize * rows, first + IfTable::kRowSize * slot,
                     IfTable::kRowSize);
        out.names[rows] = std::move(out.names[slot]);
      }
      ++rows;
    }
    out.table.resize(IfTable::kHeaderSize + IfTable::kRowSize * rows);
    out.names.resize(rows);
    out.layout = 0;
    laid_ = false;
  }
  standingValid_ = counted_ == slots_.size();
  LittleEndian::Put32(out.table.data(), static_cast<uint32_t>(rows));
}
