#include "linux/iftable/LinkReader.h"

#include <errno.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>

#include "linux/iftable/LinkSysfs.h"
#include "linux/iftable/ProcNetDev.h"
#include "runtime/Uptime.h"

namespace {

// A dump that the kernel flags as interrupted (the links changed meanwhile) is asked again.
constexpr int kDumpAttempts = 3;
// Reads between a refused counter dump and the next try: 2, 4, ... up to 128 (a minute at the
// program's two reads a second).
constexpr uint32_t kFirstStatsBackOff = 2;
constexpr uint32_t kLastStatsBackOff = 128;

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
  if (ok) Finish(out);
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
    if (linksStale_) ok = DumpLinks();
    if (sources_.betweenDumps) sources_.betweenDumps();
    Result counted = ok ? DumpCounters() : Result::Failed;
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
  std::map<int32_t, LinkShown> next;
  bool changed = current.size() != links_.size();
  for (const LinkAttributes& attributes : current) {
    auto old = links_.find(attributes.index);
    const bool known = old != links_.end();
    LinkShown link;
    if (known) link = old->second;
    const bool differs = !known || link.attributes != attributes;
    link.attributes = attributes;
    if (differs || rereadAll_ || announced_.count(attributes.index)) Describe(link);
    uint32_t status = attributes.OperStatus();
    if (!known || status != link.operStatus) {
      link.operStatus = status;
      link.lastChange = watched_ ? UptimeCs() : 0;
    }
    changed = changed || !known || link != old->second;
    next.emplace(attributes.index, std::move(link));
  }
  links_ = std::move(next);
  if (changed) listedCurrent_ = false;
  announced_.clear();
  rereadAll_ = false;
  watched_ = true;
}

void LinkReader::Describe(LinkShown& link) {
  const LinkAttributes& a = link.attributes;
  const std::string& sys = sources_.sysfs.sysClassNet;
  link.ifType = a.IfType(IsWireless(sys, a.name));
  link.speed = LinkSpeed(sys, a.name);
  link.description = InterfaceDescription(a.name, sources_.sysfs);
}

void LinkReader::List() {
  auto listed = std::make_shared<LinkSnapshot::Links>();
  listed->reserve(links_.size());
  slots_.clear();
  for (const auto& [index, link] : links_) {
    listed->push_back(link);
    slots_.push_back(index);
  }
  listed_ = std::move(listed);
  countedIn_.assign(slots_.size(), 0);
  counted_ = 0;
  listedCurrent_ = true;
}

void LinkReader::Count(int32_t index, const LinkCounters& counters) {
  if (!listedCurrent_) List();
  size_t slot = cursor_;
  if (slot >= slots_.size() || slots_[slot] != index)
    slot = std::lower_bound(slots_.begin(), slots_.end(), index) - slots_.begin();
  if (slot == slots_.size() || slots_[slot] != index) {
    linksStale_ = true;  // a link that came after the latest dump of the links
    return;
  }
  LinkSnapshot& out = *target_;
  if (out.links != listed_ || out.counters.size() != slots_.size()) {
    out.links = listed_;
    out.counters.assign(slots_.size(), LinkCounters{});
  }
  out.counters[slot] = counters;
  if (countedIn_[slot] != read_) ++counted_;
  countedIn_[slot] = read_;
  cursor_ = slot + 1;
}

// Read where rtnetlink fails, which is seldom: the file is not kept open for it.
bool LinkReader::ReadFromProc() {
  ProcNetDev proc(sources_.procNetDev);
  if (!proc.Read()) return false;
  std::vector<LinkAttributes> current;
  std::vector<std::pair<int32_t, LinkCounters>> counters;
  for (const auto& line : proc.Lines()) {
    const std::string name(line.name);
    auto link = LinkAttributesFromSysfs(sources_.sysfs.sysClassNet, name);
    if (!link) {
      // Without sysfs, the name and its index still make a row.
      unsigned index = if_nametoindex(name.c_str());
      if (index == 0) continue;  // gone meanwhile
      link = LinkAttributes{.index = static_cast<int32_t>(index), .name = name};
    }
    counters.emplace_back(link->index, line.counters);
    current.push_back(std::move(*link));
  }
  Update(current);
  for (const auto& [index, c] : counters) Count(index, c);
  linksStale_ = true;  // rtnetlink, when it works again, starts from a dump
  return true;
}

void LinkReader::Finish(LinkSnapshot& out) {
  if (!listedCurrent_) List();
  if (out.links != listed_ || out.counters.size() != slots_.size()) {
    out.links = listed_;
    out.counters.assign(slots_.size(), LinkCounters{});
  }
  if (counted_ == slots_.size()) return;
  // Links that went between the dump of the links and the dump of the counters: this snapshot
  // leaves them out.
  auto counted = std::make_shared<LinkSnapshot::Links>();
  std::vector<LinkCounters> counters;
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    if (countedIn_[slot] != read_) continue;
    counted->push_back((*listed_)[slot]);
    counters.push_back(out.counters[slot]);
  }
  out.links = std::move(counted);
  out.counters = std::move(counters);
}
