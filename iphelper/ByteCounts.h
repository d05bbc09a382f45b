#pragma once

#include <cstdint>
#include <vector>

#include "platform/IfCounters.h"

// The bytes received and sent, counted from successive reads of the interfaces' counters so
// that they only ever grow by bytes that flowed.
//
// A sum over whatever interfaces a table holds goes down when one leaves it (a VPN that stops,
// a container's veth deleted) and jumps when one comes, and on 32 bits it turns negative past
// 2 GiB. So the counts start from the sums of the first read, which is what the links present
// then carried since they came up, and from then on grow, in 64 bits, by each interface's own
// difference between two reads, over the interfaces that both reads list under the same index
// and link. An interface that appeared, vanished or was made anew adds nothing at that read;
// nor does one whose index the read lists twice, since neither row can be told for the other.
// A 64-bit counter that went back was reset, and adds nothing; a 32-bit one that went back
// wrapped, and adds what passed modulo 2^32.
class ByteCounts {
 public:
  // Takes a good read.
  void Advance(const IfCounterTable& table);

  uint64_t Received() const { return received_; }
  uint64_t Sent() const { return sent_; }

 private:
  struct Seen {
    uint32_t index;
    uint64_t link;
    uint64_t in;
    uint64_t out;
  };

  void Start(const IfCounterTable& table);
  void Take(const IfCounterTable& table);
  void CountSince(uint32_t counterBits);

  std::vector<Seen> previous_;  // by index
  std::vector<Seen> current_;   // by index; kept for its room
  bool started_ = false;
  uint64_t received_ = 0;
  uint64_t sent_ = 0;
};
