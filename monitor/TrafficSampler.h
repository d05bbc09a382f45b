#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Collection.h"

// The received-traffic samples and the totals and differences that the graph tick carries from
// one visible tick to the next. The totals only grow (CIpHelper counts them so), so a
// difference is never negative, however long the window was hidden.
class TrafficSampler {
 public:
  static constexpr int32_t kHistorySize = 100;

  // Oldest first; created on first use.
  const std::shared_ptr<Collection<int32_t>>& History();

  // Appends |ReceivedDelta| + 5, held at the largest 32-bit value, and drops the oldest sample.
  void AppendSample();

  // Takes the totals of one visible graph tick: a previous total of 0 counts as not seen yet.
  void Compare(uint64_t bytesSent, uint64_t bytesReceived);

  // Previous total minus current total: zero or negative.
  int64_t ReceivedDelta() const { return mReceivedDelta; }
  int64_t SentDelta() const { return mSentDelta; }

  // The sample recorded for a received difference.
  static int32_t SampleOf(int64_t receivedDelta);

 private:
  static int64_t DeltaOf(uint64_t previous, uint64_t current);

  std::shared_ptr<Collection<int32_t>> mHistory;
  uint64_t mPrevBytesReceived = 0;
  uint64_t mPrevBytesSent = 0;
  int64_t mReceivedDelta = 0;
  int64_t mSentDelta = 0;
};
