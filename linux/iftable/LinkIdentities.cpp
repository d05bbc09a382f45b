/*
 * Matches a snapshot's links against the index and value pairs kept from the one before; a new
 * index, or one announced as deleted, takes a fresh value.
 */
#include "linux/iftable/LinkIdentities.h"

#include <algorithm>
#include <atomic>

namespace {

// 0 tells the core that links cannot be told apart: the first value is 1.
std::atomic<uint64_t> lastIdentity{0};

uint64_t FreshIdentity() {
  return lastIdentity.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void LinkIdentities::Deleted(int32_t index) {
  deleted_.push_back(index);
}

void LinkIdentities::Assign(const LinkSnapshot::Links& links, std::vector<uint64_t>& out) {
  std::sort(deleted_.begin(), deleted_.end());
  std::vector<std::pair<int32_t, uint64_t>> next;
  next.reserve(links.size());
  out.clear();
  auto known = known_.begin();
  for (const LinkShown& link : links) {
    const int32_t index = link.attributes.index;
    // The search resumes where the last one stopped, so links must come in ascending index order.
    known = std::lower_bound(known, known_.end(), index,
                             [](const auto& k, int32_t i) { return k.first < i; });
    const bool same = known != known_.end() && known->first == index &&
                      !std::binary_search(deleted_.begin(), deleted_.end(), index);
    const uint64_t identity = same ? known->second : FreshIdentity();
    next.emplace_back(index, identity);
    out.push_back(identity);
  }
  // An index absent from this snapshot is forgotten, so its return brings a fresh value.
  known_ = std::move(next);
  deleted_.clear();
}
