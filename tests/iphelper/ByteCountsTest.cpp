/*
 * Checks how byte totals build up from successive reads of the interface counters. Each case is a
 * list of tables handed in order to one ByteCounts, and only the totals after the last are
 * compared. The first table sets the start; a later one adds what an interface grew since the read
 * before, matched by index and link.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "iphelper/ByteCounts.h"

namespace {

constexpr uint64_t k2To32 = uint64_t{1} << 32;

// One interface's counters: sent is always twice received, so both counts are checked at once.
IfCounterRow Row(uint32_t index, uint64_t link, uint64_t in) {
  return {.index = index, .link = link, .inOctets = in, .outOctets = 2 * in};
}

struct Case {
  const char* name;
  // Decides what a lower reading means: at 32 the counter wrapped and the distance round 2^32 is
  // added, at 64 it was reset and that read adds nothing.
  uint32_t counterBits;
  // Each read in turn; none: a read that failed, which the counts never see.
  std::vector<std::optional<std::vector<IfCounterRow>>> reads;
  uint64_t received;               // after the last read
  // Given where twice received does not hold: 5000 to 200 and 10000 to 400 each wrap once, so the
  // totals are 2^32 + 200 and 2^32 + 400.
  std::optional<uint64_t> sent{};  // none: twice received
};

class Counting : public ::testing::TestWithParam<Case> {};

TEST_P(Counting, OnlyBytesThatFlowedAreCounted) {
  const Case& c = GetParam();
  ByteCounts counts;
  for (const auto& read : c.reads) {
    // The next good read is thus compared with the last good one: 500, failed, 800 ends at 800.
    if (!read) continue;
    counts.Advance(IfCounterTable{.rows = *read, .counterBits = c.counterBits});
  }
  EXPECT_EQ(counts.Received(), c.received);
  EXPECT_EQ(counts.Sent(), c.sent.value_or(2 * c.received));
}

const std::optional<std::vector<IfCounterRow>> kFailed;

// In the reset case 5000 stands, 200 adds nothing and 300 adds 100, which makes 5100. With the
// index listed twice, the start is 510 and interface 1 adds 100 two times; interface 2 adds
// nothing at the doubled read or at the one after it, which sets a new start at 30, and then adds
// 10, for 720.
INSTANTIATE_TEST_SUITE_P(
    Cases, Counting,
    ::testing::Values(
        Case{"the first read starts from the table's sums",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 70)}}},
             570},
        Case{"every interface adds its own growth",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 70)}}, {{Row(1, 1, 600), Row(2, 2, 90)}}},
             690},
        Case{"one that appears adds nothing at its first read",
             64,
             {{{Row(1, 1, 500)}},
              {{Row(1, 1, 600), Row(2, 2, 50000000)}},
              {{Row(1, 1, 600), Row(2, 2, 50000010)}}},
             610},
        Case{"one that vanishes takes nothing away",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 50000000)}}, {{Row(1, 1, 600)}}},
             50000600},
        Case{"re-created under the same index, it is a new link",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 50000000)}},
              {{Row(1, 1, 500), Row(2, 3, 60000000)}},
              {{Row(1, 1, 500), Row(2, 3, 60000100)}}},
             50000600},
        Case{"re-created under the same name, it has another index",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 50000000)}},
              {{Row(1, 1, 500), Row(7, 7, 10)}},
              {{Row(1, 1, 500), Row(7, 7, 30)}}},
             50000520},
        Case{"a 32-bit counter that wraps adds what passed",
             32,
             {{{Row(1, 0, k2To32 - 100)}}, {{Row(1, 0, 900)}}},
             k2To32 + 900},
        Case{"a 64-bit counter past 2^32 just grows",
             64,
             {{{Row(1, 1, k2To32 - 100)}}, {{Row(1, 1, k2To32 + 900)}}},
             k2To32 + 900},
        Case{"a 64-bit counter that goes back was reset",
             64,
             {{{Row(1, 1, 5000)}}, {{Row(1, 1, 200)}}, {{Row(1, 1, 300)}}},
             5100},
        Case{"a 32-bit counter that goes back wrapped",
             32,
             {{{Row(1, 0, 5000)}}, {{Row(1, 0, 200)}}},
             k2To32 + 200,
             k2To32 + 400},
        Case{"a failed read between two good ones loses nothing",
             64,
             {{{Row(1, 1, 500)}}, kFailed, {{Row(1, 1, 800)}}},
             800},
        Case{"an index listed twice adds nothing, and the next read goes on from there",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 10)}},
              {{Row(1, 1, 600), Row(2, 2, 20), Row(2, 2, 900)}},
              {{Row(1, 1, 700), Row(2, 2, 30)}},
              {{Row(1, 1, 700), Row(2, 2, 40)}}},
             720},
        Case{"a short table is one whose rows vanished",
             64,
             {{{Row(1, 1, 500), Row(2, 2, 10)}},
              {{Row(1, 1, 600)}},
              {{Row(1, 1, 700), Row(2, 2, 90)}}},
             710},
        Case{"rows in any order",
             64,
             {{{Row(3, 3, 5), Row(1, 1, 500)}}, {{Row(1, 1, 600), Row(3, 3, 7)}}},
             607}),
    [](const ::testing::TestParamInfo<Case>& param) {
      std::string name = param.param.name;
      // GoogleTest takes only letters, digits and underscores here and needs unique names, so two
      // cases must not differ in punctuation alone.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
