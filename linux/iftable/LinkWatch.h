#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "linux/iftable/NetlinkSocket.h"

// Whether the links of this network namespace may have changed since the previous look, from
// the kernel's link announcements queued on a socket of their own. Taking them neither waits
// nor asks the kernel anything, so the kernel's link lock cannot hold it up: a read that finds
// nothing announced can keep the rows it has and take only the counters.
class LinkWatch {
 public:
  // `open` gives a socket subscribed to the link announcements, or none; `deleted` hears of
  // every link whose deletion is announced, by its index, as the announcements are taken.
  LinkWatch(std::function<std::unique_ptr<NetlinkSocket>()> open,
            std::function<void(int32_t index)> deleted);

  // True when links were announced or announcements lost since the previous call, and while
  // there is no socket to watch with: one that breaks down is opened again on the next call,
  // and what fell between the two is unknown.
  bool Changed();

 private:
  bool Open();

  std::function<std::unique_ptr<NetlinkSocket>()> open_;
  std::function<void(int32_t index)> deleted_;
  std::unique_ptr<NetlinkSocket> socket_;
  bool announced_ = true;  // nothing is known before the first look
};
