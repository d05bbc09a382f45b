#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Link changes sent straight to rtnetlink, each waiting for the kernel's answer: much faster
// than one `ip` process per change, so that the links change many times between two reads.
class LinkRequests {
 public:
  LinkRequests();
  ~LinkRequests();
  LinkRequests(const LinkRequests&) = delete;
  LinkRequests& operator=(const LinkRequests&) = delete;

  // Each returns 0 or the kernel's errno.
  // Both ends in link group `group` (0 is the default group).
  int AddVethPair(const std::string& name, const std::string& peer, uint32_t group = 0);
  // Removes every link of a group in one request.
  int DeleteGroup(uint32_t group);
  int SetUp(const std::string& name);
  int Delete(const std::string& name);

 private:
  class Message;
  int Send(Message& message);

  int fd_;
  uint32_t seq_ = 0;
};
