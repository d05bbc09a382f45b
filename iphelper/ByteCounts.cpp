#include "iphelper/ByteCounts.h"

#include <algorithm>

namespace {

bool ByIndex(uint32_t a, uint32_t b) {
  return a < b;
}

// What a counter grew by between two reads. A 64-bit one that went back was reset. A 32-bit
// one wraps at 2^32, every second on today's links, so going back is a wrap: the difference is
// taken modulo 2^32. A reset there cannot be told from a wrap, which is why the platforms give
// their 64-bit counters where they have them.
uint64_t Grown(uint64_t before, uint64_t now, uint32_t counterBits) {
  if (counterBits >= 64) return now >= before ? now - before : 0;
  return (now - before) & ((uint64_t{1} << counterBits) - 1);
}

}  // namespace

void ByteCounts::Advance(const IfCounterTable& table) {
  if (started_) {
    Take(table);
    CountSince(table.counterBits);
  } else {
    Start(table);
    Take(table);
  }
  previous_.swap(current_);
}

// The rows by index, without the indexes listed more than once. Platforms list them in index
// order already, which the check finds at the cost of one pass.
void ByteCounts::Take(const IfCounterTable& table) {
  current_.clear();
  for (const IfCounterRow& row : table.rows)
    current_.push_back({row.index, row.link, row.inOctets, row.outOctets});
  auto index = [](const Seen& s) { return s.index; };
  if (!std::ranges::is_sorted(current_, ByIndex, index))
    std::ranges::stable_sort(current_, ByIndex, index);
  auto twice = [](const Seen& a, const Seen& b) { return a.index == b.index; };
  if (std::adjacent_find(current_.begin(), current_.end(), twice) == current_.end()) return;
  std::vector<Seen> once;
  for (size_t i = 0; i < current_.size();) {
    size_t j = i + 1;
    while (j < current_.size() && current_[j].index == current_[i].index) ++j;
    if (j == i + 1) once.push_back(current_[i]);
    i = j;
  }
  current_.swap(once);
}

// The table's own sums: what the links there carried before the program looked. Every row
// counts here, as the sums always did; the differences that follow are per interface.
void ByteCounts::Start(const IfCounterTable& table) {
  for (const IfCounterRow& row : table.rows) {
    received_ += row.inOctets;
    sent_ += row.outOctets;
  }
  started_ = true;
}

void ByteCounts::CountSince(uint32_t counterBits) {
  auto before = previous_.begin();
  for (const Seen& now : current_) {
    while (before != previous_.end() && before->index < now.index) ++before;
    if (before == previous_.end()) break;
    if (before->index != now.index || before->link != now.link) continue;
    received_ += Grown(before->in, now.in, counterBits);
    sent_ += Grown(before->out, now.out, counterBits);
  }
}
