#pragma once

#include <cstdint>
#include <string>

#include "iphelper/CIpHelper.h"
#include "platform/Forms.h"
#include "platform/NotifyIcon.h"

// The notification-area icon of a form: its record, its registration, the periodic refresh of
// picture, tooltip and total labels, and its removal.
class TrayIcon {
 public:
  // Images of ImageList1 by meaning.
  static constexpr int32_t kIdle = 1;
  static constexpr int32_t kReceived = 2;
  static constexpr int32_t kSent = 3;
  static constexpr int32_t kBoth = 4;

  TrayIcon(Form& form, FormsRuntime& forms, ShellNotifyIconFn shellNotifyIcon);

  // Fills the record field by field and adds the icon. A field whose step fails stays zero and
  // the rest goes on; ipHelper may be null, which fails the tooltip's step only.
  void Register(const CIpHelper* ipHelper);
  // Re-reads the counters, writes the total labels and, unless the icon is idle and nothing
  // changed, sends the new picture and tooltip.
  void RefreshTrayIcon(CIpHelper& IpHelper);
  // Removes the icon; removing it again does no harm.
  void Remove();

  // A total as the labels and the tooltip show it: digit groups in the locale, empty for 0.
  static std::string TotalText(uint64_t total, const std::string& groupSeparator);
  static std::string TooltipText(uint64_t bytesReceived, uint64_t bytesSent,
                                 const std::string& groupSeparator);

 private:
  // The tooltip of totals already formatted.
  static std::string TooltipOf(uint64_t bytesReceived, uint64_t bytesSent,
                               const std::string& receivedText, const std::string& sentText);
  static std::string TooltipOf(const std::string& receivedText, const std::string& sentText);
  void SetTip(const std::string& text);
  void Send(uint32_t message);
  ImageList& Images() const;

  Form& form_;
  FormsRuntime& forms_;
  ShellNotifyIconFn shellNotifyIcon_;

  // The tooltip lives in its field, in the ANSI code page: a fixed-length text starts as NULs.
  NOTIFYICONDATA mTrayData{};
  uint64_t mIconBytesReceived = 0;
  uint64_t mIconBytesSent = 0;
};
