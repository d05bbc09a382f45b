/*
 * Keeps a timed record of each link's creation and removal under one mutex, and judges table reads
 * against it. Whoever changes links calls Adding, Added, Deleting and Deleted around its requests,
 * in that order. Check then faults only what no moment between a read's start and end could
 * explain.
 */
#include "support/LinkLifetimes.h"

#include <net/if.h>

void LinkLifetimes::Permanent(const std::string& name, int32_t index) {
  std::lock_guard lock(mutex_);
  permanent_[name] = index;
}

void LinkLifetimes::Adding(const std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  adding_.insert(names.begin(), names.end());
}

void LinkLifetimes::Added(const std::vector<std::string>& names, Time requested, Time done) {
  std::lock_guard lock(mutex_);
  for (const std::string& name : names) {
    // Leaves adding_ and enters lives_ under one lock, so Check finds the name in one or the
    // other.
    adding_.erase(name);
    Life& life = lives_[name];
    // Nothing else removes links, so the index asked for after the answer is the link's.
    life.index = static_cast<int32_t>(if_nametoindex(name.c_str()));
    life.addRequested = requested;
    life.added = done;
  }
}

void LinkLifetimes::Deleting(const std::vector<std::string>& names, Time requested) {
  std::lock_guard lock(mutex_);
  for (const std::string& name : names) lives_[name].deleteRequested = requested;
}

void LinkLifetimes::Deleted(const std::vector<std::string>& names, Time done) {
  std::lock_guard lock(mutex_);
  for (const std::string& name : names) lives_[name].deleted = done;
}

std::vector<std::string> LinkLifetimes::Check(const std::vector<Row>& rows, Time start, Time end) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> faults;
  auto fault = [&](const Row& row, const char* what) {
    faults.push_back(row.name + " (index " + std::to_string(row.index) + "): " + what);
  };
  std::set<std::string> seen;
  for (const Row& row : rows) {
    seen.insert(row.name);
    if (auto p = permanent_.find(row.name); p != permanent_.end()) {
      if (p->second != row.index) fault(row, "a permanent link under another index");
      continue;
    }
    auto life = lives_.find(row.name);
    if (life == lives_.end()) {
      // A link whose request is still unanswered has no known index yet, so its row passes
      // unchecked.
      if (!adding_.count(row.name)) fault(row, "no such link at any moment of the read");
      continue;
    }
    const Life& l = life->second;
    // An index of 0 means if_nametoindex found no such link, so there is nothing to compare.
    if (l.index != 0 && l.index != row.index) fault(row, "another link's index");
    if (l.addRequested > end) fault(row, "asked for only after the read");
    if (l.deleted < start) fault(row, "gone before the read");
  }
  for (const auto& [name, index] : permanent_)
    if (!seen.count(name)) fault({index, name}, "permanent link missing");
  for (auto it = lives_.begin(); it != lives_.end();) {
    const Life& l = it->second;
    // Added at 10 with deletion requested at 50, a link must appear in a read from 20 to 40, but
    // may be absent from one ending at 60.
    if (l.added <= start && l.deleteRequested >= end && !seen.count(it->first))
      fault({l.index, it->first}, "there throughout the read but missing");
    // Later calls must not pass an earlier start, or a forgotten link's row would count as
    // unknown.
    it = l.deleted < start ? lives_.erase(it) : std::next(it);
  }
  return faults;
}
