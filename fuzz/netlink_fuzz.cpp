// The payloads of rtnetlink's dumps (RTM_NEWSTATS and RTM_NEWLINK messages) as the kernel, or
// anything that answers on the socket, may send them: any bytes, any attribute lengths and
// nesting. Invariant: no crash and no read past the payload (ASan: the payload is a heap copy
// exactly as long as the input).
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "FuzzCheck.h"
#include "linux/iftable/LinkCounters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> payload(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(payload.get(), data, size);
  const std::span<const uint8_t> bytes(payload.get(), size);
  int32_t index = -1;
  (void)LinkCounters::FromNewStats(bytes, index);
  (void)LinkCounters::FromNewLink(bytes);
  return 0;
}
