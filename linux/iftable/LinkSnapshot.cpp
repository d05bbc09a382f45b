/*
 * Rebuilds the interface table from a fresh reading of the counters file: rows of known links are
 * carried over from the old table, rows of new links are made from sysfs, and both are sorted by
 * index into a new buffer. The old table stays in place until the last row is copied, because the
 * entries point into it.
 */
#include "linux/iftable/LinkSnapshot.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "linux/iftable/LinkProcNetDev.h"
#include "linux/iftable/LinkRow.h"
#include "linux/iftable/LinkSysfs.h"
#include "runtime/LittleEndian.h"

namespace {

struct Entry {
  int32_t index;
  const uint8_t* row;  // in the old table, or in `added`
  const LinkCounters* counters;
  const std::string* name;
};

}  // namespace

bool LinkSnapshot::FollowProcNetDev(const std::string& procNetDev, const DescriptionSources& sysfs,
                                    uint32_t lastChange) {
  auto current = ReadProcNetDev(procNetDev);
  if (!current) return false;
  std::map<std::string, size_t> rowOf;
  // If a name occurs twice, emplace keeps its first row.
  for (size_t n = 0; n < names.size(); ++n) rowOf.emplace(names[n], n);

  std::vector<Entry> entries;
  std::vector<LinkRow> added;
  // Room for every link that could be new, so that emplace_back never reallocates and the row
  // pointers held in `entries` stay valid.
  added.reserve(current->size());
  for (const auto& [name, counters] : *current) {
    auto known = rowOf.find(name);
    if (known != rowOf.end()) {
      // Names and rows share one order: the name at position 2 has its row two row sizes past the
      // header.
      const uint8_t* row = table.data() + IfTable::kHeaderSize + IfTable::kRowSize * known->second;
      entries.push_back({static_cast<int32_t>(LittleEndian::Get32(row + IfTable::kIndex)), row,
                         &counters, &name});
      continue;
    }
    auto link = LinkAttributesFromSysfs(sysfs.sysClassNet, name);
    if (!link) continue;  // gone meanwhile
    LinkRow& row = added.emplace_back();
    row.Attributes(*link, link->IfType(IsWireless(sysfs.sysClassNet, name)), 0,
                   InterfaceDescription(name, sysfs));
    row.OperStatus(link->OperStatus(), lastChange);
    entries.push_back({link->index, row.Data(), &counters, &name});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.index < b.index; });

  std::vector<uint8_t> next(IfTable::kHeaderSize + IfTable::kRowSize * entries.size());
  std::vector<std::string> nextNames;
  nextNames.reserve(entries.size());
  uint8_t* at = next.data() + IfTable::kHeaderSize;
  for (const Entry& e : entries) {
    std::memcpy(at, e.row, IfTable::kRowSize);
    LinkCounters c = *e.counters;
    c.inUnknownProtos = LittleEndian::Get32(e.row + IfTable::kInUnknownProtos);
    LinkRow::Counters(at, c);
    nextNames.push_back(*e.name);
    at += IfTable::kRowSize;
  }
  LittleEndian::Put32(next.data(), static_cast<uint32_t>(entries.size()));
  table = std::move(next);
  names = std::move(nextNames);
  layout = 0;
  return true;
}
