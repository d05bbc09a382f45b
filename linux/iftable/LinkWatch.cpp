/*
 * Keeps one flag, announced_, which the socket's handlers raise and Changed() reads and clears, so
 * a burst of announcements counts as one change.
 */
#include "linux/iftable/LinkWatch.h"

#include <linux/rtnetlink.h>

#include <cstring>

LinkWatch::LinkWatch(std::function<std::unique_ptr<NetlinkSocket>()> open,
                     std::function<void(int32_t index)> deleted)
    : open_(std::move(open)), deleted_(std::move(deleted)) {
  Open();
}

bool LinkWatch::Open() {
  socket_ = open_();
  if (!socket_) return false;
  announced_ = true;  // unwatched until now
  socket_->OnNotification(
      [this](uint16_t type, uint16_t, auto payload) {
        announced_ = true;
        ifinfomsg info;
        if (type != RTM_DELLINK || payload.size() < sizeof info || !deleted_) return;
        std::memcpy(&info, payload.data(), sizeof info);
        deleted_(info.ifi_index);
      },
      [this] { announced_ = true; });
  return true;
}

bool LinkWatch::Changed() {
  if (!socket_ && !Open()) return true;
  if (!socket_->TakeNotifications()) {
    socket_.reset();
    announced_ = true;
  }
  // Read only after TakeNotifications(), which runs the handlers that raise the flag. A socket
  // that just broke down also gives true here, and the next call reopens it.
  bool changed = announced_;
  announced_ = false;
  return changed;
}
