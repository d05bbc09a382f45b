/*
 * Brings a snapshot up to date from /proc/net/dev in one of two ways. TakeCounters is the cheap
 * one: it replaces counters alone, and gives up when the links differ. FollowProcNetDev accepts
 * other links and builds a new list. Both keep counters[n] belonging to the n-th link, and neither
 * edits the list of links in place, since other snapshots may share it.
 */
#include "linux/iftable/LinkSnapshot.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "linux/iftable/LinkSysfs.h"
#include "linux/iftable/ProcNetDev.h"

namespace {

// The file's counters for a link, which keeps the count of unknown protocols it had.
LinkCounters Merged(const LinkCounters& file, const LinkCounters& before) {
  LinkCounters c = file;
  c.inUnknownProtos = before.inUnknownProtos;
  return c;
}

// Tries the remembered row first. It may be out of date, so its range and name are checked before
// it is used; otherwise a search by name finds the row and remembers it for the next read.
std::optional<size_t> RowOf(std::string_view name, size_t line, const LinkSnapshot::Links& links,
                            std::vector<size_t>& rowOfLine) {
  if (line < rowOfLine.size() && rowOfLine[line] < links.size() &&
      links[rowOfLine[line]].attributes.name == name)
    return rowOfLine[line];
  auto found = std::find_if(links.begin(), links.end(),
                            [&](const LinkShown& l) { return l.attributes.name == name; });
  if (found == links.end()) return std::nullopt;
  if (rowOfLine.size() <= line) rowOfLine.resize(line + 1);
  rowOfLine[line] = static_cast<size_t>(found - links.begin());
  return rowOfLine[line];
}

}  // namespace

bool LinkSnapshot::TakeCounters(const ProcNetDev& file, std::vector<size_t>& rowOfLine) {
  const auto lines = file.Lines();
  // Names are unique in a namespace: as many lines as links, each of a link, are every link.
  if (lines.size() != Size()) return false;
  // Resolves the lines before any counter is written, so that a failure halfway leaves the
  // counters as they were. The second loop relies on the rows found here.
  for (size_t n = 0; n < lines.size(); ++n)
    if (!RowOf(lines[n].name, n, *links, rowOfLine)) return false;
  for (size_t n = 0; n < lines.size(); ++n)
    counters[rowOfLine[n]] = Merged(lines[n].counters, counters[rowOfLine[n]]);
  return true;
}

void LinkSnapshot::FollowProcNetDev(const ProcNetDev& file, const DescriptionSources& sysfs,
                                    uint32_t lastChange) {
  // The keys point into the names of the current list, which therefore has to stay in place until
  // the loop over the lines is done.
  std::map<std::string_view, size_t> rowOf;
  for (size_t n = 0; n < Size(); ++n) rowOf.emplace((*links)[n].attributes.name, n);

  struct Entry {
    LinkShown shown;
    LinkCounters counters;
  };
  std::vector<Entry> entries;
  entries.reserve(file.Lines().size());
  for (const auto& line : file.Lines()) {
    const std::string name(line.name);
    auto known = rowOf.find(line.name);
    // If eth0 was known with index 3 and sysfs now says 9, it is shown afresh with new attributes.
    // With no index to compare, the name alone decides.
    const auto index = LinkIndexFromSysfs(sysfs.sysClassNet, name);
    // A link made anew under a name that another had has an index of its own.
    if (known != rowOf.end() && (!index || *index == (*links)[known->second].attributes.index)) {
      entries.push_back({(*links)[known->second], Merged(line.counters, counters[known->second])});
      continue;
    }
    auto link = LinkAttributesFromSysfs(sysfs.sysClassNet, name);
    if (!link) continue;  // gone meanwhile
    LinkShown shown{.attributes = *link,
                    .ifType = link->IfType(IsWireless(sysfs.sysClassNet, name)),
                    .speed = 0,
                    .description = InterfaceDescription(name, sysfs),
                    .operStatus = link->OperStatus(),
                    .lastChange = lastChange};
    entries.push_back({std::move(shown), line.counters});
  }
  // Link and counters are sorted as one entry, so they stay paired when the file lists links in
  // another order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.shown.attributes.index < b.shown.attributes.index;
  });
  auto next = std::make_shared<Links>();
  next->reserve(entries.size());
  counters.clear();
  for (Entry& e : entries) {
    next->push_back(std::move(e.shown));
    counters.push_back(e.counters);
  }
  links = std::move(next);
}
