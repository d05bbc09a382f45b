#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Collection.h"

// The received-traffic samples and the totals and differences that the graph tick carries from
// one visible tick to the next. Differences are taken modulo 2^32, so a counter that wraps
// between two ticks still gives the bytes that passed.
class TrafficSampler {
 public:
  static constexpr int32_t kHistorySize = 100;

  // Oldest first; created on first use.
  std::shared_ptr<Collection<int32_t>> History();

  // Appends |ReceivedDelta| + 5, held at the largest 32-bit value, and drops the oldest sample.
  void AppendSample();

  // Takes the totals of one visible graph tick: a previous total of 0 counts as not seen yet.
  void Compare(int32_t bytesSent, int32_t bytesReceived);

  int32_t PrevBytesReceived() const { return mPrevBytesReceived; }
  int32_t PrevBytesSent() const { return mPrevBytesSent; }
  // Previous total minus current total.
  int32_t ReceivedDelta() const { return mReceivedDelta; }
  int32_t SentDelta() const { return mSentDelta; }

  // The sample recorded for a received difference.
  static int32_t SampleOf(int32_t receivedDelta);

 private:
  std::shared_ptr<Collection<int32_t>> mHistory;
  int32_t mPrevBytesReceived = 0;
  int32_t mPrevBytesSent = 0;
  int32_t mReceivedDelta = 0;
  int32_t mSentDelta = 0;
};
