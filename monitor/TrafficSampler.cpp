/*
 * Turns byte totals into graph samples. Compare keeps the latest differences; AppendSample runs on
 * another timer and reads the received one, so a difference may be recorded twice or skipped.
 */
#include "monitor/TrafficSampler.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "runtime/Narrow.h"

std::shared_ptr<Collection<int32_t>> TrafficSampler::History() {
  if (!mHistory) mHistory = std::make_shared<Collection<int32_t>>();
  return mHistory;
}

int32_t TrafficSampler::SampleOf(int32_t receivedDelta) {
  // |INT32_MIN| does not fit either: 64 bits hold every case before the clamp.
  int64_t sample = std::llabs(int64_t{receivedDelta}) + 5;
  return static_cast<int32_t>(std::min<int64_t>(sample, std::numeric_limits<int32_t>::max()));
}

void TrafficSampler::AppendSample() {
  auto history = History();
  history->Add(SampleOf(mReceivedDelta));
  history->Remove(1);
}

void TrafficSampler::Compare(int32_t bytesSent, int32_t bytesReceived) {
  // The first total thus gives a difference of 0, not the whole total.
  if (mPrevBytesReceived == 0) mPrevBytesReceived = bytesReceived;
  if (mPrevBytesSent == 0) mPrevBytesSent = bytesSent;
  // Totals of 1000 then 1500 give -500, which SampleOf turns into 505.
  mReceivedDelta = WrappingSub(mPrevBytesReceived, bytesReceived);
  mSentDelta = WrappingSub(mPrevBytesSent, bytesSent);
  mPrevBytesReceived = bytesReceived;
  mPrevBytesSent = bytesSent;
}
