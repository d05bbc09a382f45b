#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "iphelper/CInterfaces.h"
#include "platform/IfTable.h"

// Reads the interface table into records and keeps the byte totals of the latest read.
class CIpHelper {
 public:
  using MsgBoxFn = std::function<void(const std::string& prompt, const std::string& title)>;

  CIpHelper(GetIfTableFn getIfTable, MsgBoxFn msgBox);

  // Holds vData in place of the collection; reads nothing and leaves the totals alone.
  void Interfaces(std::shared_ptr<CInterfaces> vData);
  // Reads the table again: a new, complete collection, never none; empty after a failed read.
  std::shared_ptr<CInterfaces> Interfaces();
  // Sums of the rows' received and sent octet counters at the latest read, wrapping modulo 2^32.
  int32_t BytesReceived() const { return mlngBytesReceived; }
  int32_t BytesSent() const { return mlngBytesSent; }

 private:
  void LoadInterfaces();

  std::shared_ptr<CInterfaces> mcolInterfaces;
  int32_t mlngBytesReceived = 0;
  int32_t mlngBytesSent = 0;

  GetIfTableFn getIfTable_;
  MsgBoxFn msgBox_;
  // True while this object's message box is open, so that the reads that run meanwhile do not
  // stack a second box on top of it.
  bool messageBoxOpen_ = false;
  // The latest read's table, kept for its room: a read every half second need not allocate it.
  std::vector<uint8_t> buffer_;
};
