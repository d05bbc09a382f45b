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
  int AddVethPair(const std::string& name, const std::string& peer);
  // A bridge in link group `group`; DeleteGroup removes every link of a group at once.
  int AddBridge(const std::string& name, uint32_t group);
  int DeleteGroup(uint32_t group);
  int SetUp(const std::string& name);
  int Delete(const std::string& name);

 private:
  class Message;
  int Send(const Message& message);

  int fd_;
  uint32_t seq_ = 0;
};
