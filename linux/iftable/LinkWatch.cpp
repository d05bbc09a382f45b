/*
 * Condenses the link announcements queued on a netlink socket into one flag, which Changed()
 * reports and clears. Opening a socket, losing announcements or a socket failure sets the flag as
 * well.
 */
#include "linux/iftable/LinkWatch.h"

LinkWatch::LinkWatch(std::function<std::unique_ptr<NetlinkSocket>()> open)
    : open_(std::move(open)) {
  Open();
}

bool LinkWatch::Open() {
  socket_ = open_();
  if (!socket_) return false;
  announced_ = true;  // unwatched until now
  socket_->OnNotification([this](uint16_t, uint16_t, auto) { announced_ = true; },
                          [this] { announced_ = true; });
  return true;
}

bool LinkWatch::Changed() {
  if (!socket_ && !Open()) return true;
  if (!socket_->TakeNotifications()) {
    socket_.reset();
    announced_ = true;
  }
  bool changed = announced_;
  announced_ = false;
  return changed;
}
