#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// When each churned link was asked for, was there, was asked to go and was gone, kept by the
// thread that changes the links and checked against every table read by the reading thread.
// Names are never reused, so a name stands for one life of one link.
class LinkLifetimes {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // One row of a read: index and name.
  struct Row {
    int32_t index;
    std::string name;
  };

  // Links that exist for the whole run, with their indexes.
  void Permanent(const std::string& name, int32_t index);

  // The changing thread's side, in this order for each link.
  void Adding(const std::vector<std::string>& names);
  void Added(const std::vector<std::string>& names, Time requested, Time done);
  void Deleting(const std::vector<std::string>& names, Time requested);
  void Deleted(const std::vector<std::string>& names, Time done);

  // The faults of one read that began at `start` and ended at `end`: a row of a link that did
  // not exist at any moment of the read, or a link that existed throughout it and has no row.
  // Forgets the links gone before `start`: later reads cannot show them either.
  std::vector<std::string> Check(const std::vector<Row>& rows, Time start, Time end);

 private:
  struct Life {
    int32_t index = 0;
    Time addRequested = Time::max(), added = Time::max();
    Time deleteRequested = Time::max(), deleted = Time::max();
  };

  std::mutex mutex_;
  std::map<std::string, Life> lives_;
  std::map<std::string, int32_t> permanent_;
  std::set<std::string> adding_;
};
