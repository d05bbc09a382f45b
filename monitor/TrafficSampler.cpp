/*
 * Turns running byte totals into differences and a rolling series of graph samples. Compare stores
 * previous minus current, and AppendSample records the latest received difference as a positive
 * sample.
 */
#include "monitor/TrafficSampler.h"

#include <algorithm>
#include <limits>

const std::shared_ptr<Collection<int32_t>>& TrafficSampler::History() {
  if (!mHistory) mHistory = std::make_shared<Collection<int32_t>>();
  return mHistory;
}

int32_t TrafficSampler::SampleOf(int64_t receivedDelta) {
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  // |INT64_MIN| fits no int64_t: the magnitude is taken only below the clamp.
  const int64_t magnitude = receivedDelta < -kLargest || receivedDelta > kLargest
                                ? kLargest
                                : (receivedDelta < 0 ? -receivedDelta : receivedDelta);
  // The sum is 64-bit, so adding 5 cannot overflow before the clamp: -1000 gives 1005, and no
  // traffic gives 5.
  return static_cast<int32_t>(std::min(magnitude + 5, kLargest));
}

void TrafficSampler::AppendSample() {
  Collection<int32_t>& history = *History();
  history.Add(SampleOf(mReceivedDelta));
  // Add then Remove keeps the count constant, so an empty history stays empty and must be filled
  // beforehand.
  history.Remove(1);
}

// The totals never go back; were one to, the difference would be no traffic, not negative.
int64_t TrafficSampler::DeltaOf(uint64_t previous, uint64_t current) {
  if (current <= previous) return 0;
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  return -static_cast<int64_t>(std::min(current - previous, kLargest));
}

void TrafficSampler::Compare(uint64_t bytesSent, uint64_t bytesReceived) {
  // A first total becomes its own predecessor, giving a difference of 0 instead of the whole
  // count.
  if (mPrevBytesReceived == 0) mPrevBytesReceived = bytesReceived;
  if (mPrevBytesSent == 0) mPrevBytesSent = bytesSent;
  mReceivedDelta = DeltaOf(mPrevBytesReceived, bytesReceived);
  mSentDelta = DeltaOf(mPrevBytesSent, bytesSent);
  mPrevBytesReceived = bytesReceived;
  mPrevBytesSent = bytesSent;
}
