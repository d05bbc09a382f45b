#pragma once

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/NotifyIcon.h"

// A notification area for tests: keeps the icons that are present, records every call with a
// copy of its record, and answers as the shell does (0 for an icon it does not know).
class RecordingShell {
 public:
  struct Call {
    uint32_t message;
    NOTIFYICONDATA data;
  };

  explicit RecordingShell(std::vector<std::string>& log) : log_(log) {}

  ShellNotifyIconFn Fn() {
    return [this](uint32_t message, const NOTIFYICONDATA* data) { return Notify(message, *data); };
  }

  // The tip up to its NUL, or the whole field when it has none.
  static std::string Tip(const NOTIFYICONDATA& data) {
    const char* end = static_cast<const char*>(std::memchr(data.szTip, 0, sizeof data.szTip));
    return std::string(data.szTip, end ? end : data.szTip + sizeof data.szTip);
  }

  std::vector<Call> CallsOf(uint32_t message) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.message == message) out.push_back(c);
    return out;
  }

  bool IconShown() const { return !icons_.empty(); }

  std::vector<Call> calls;
  bool throws = false;

 private:
  int32_t Notify(uint32_t message, const NOTIFYICONDATA& data) {
    using namespace NotifyIcon;
    static const char* const kNames[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
    log_.push_back(message <= NIM_DELETE ? kNames[message] : "NIM_?");
    if (throws) throw std::runtime_error("shell failed");
    calls.push_back({message, data});
    std::pair key{data.hWnd, data.uID};
    switch (message) {
      case NIM_ADD:
        return icons_.insert(key).second ? 1 : 0;
      case NIM_MODIFY:
        return icons_.contains(key) ? 1 : 0;
      case NIM_DELETE:
        return icons_.erase(key) ? 1 : 0;
    }
    return 0;
  }

  std::vector<std::string>& log_;
  std::set<std::pair<int32_t, uint32_t>> icons_;
};
