#include "monitor/TrayIcon.h"

#include <cstring>
#include <string_view>

#include "runtime/AnsiCodePage.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeError.h"
#include "runtime/SkipMode.h"
#include "runtime/Text.h"

namespace {

constexpr size_t kTipSize = sizeof NOTIFYICONDATA{}.szTip;

// Each character becomes its bytes in the ANSI code page, UTF-8 or the system's: one character
// can take several bytes, so 64 characters need not fit 64 bytes. The shell reads the tip up to its
// NUL, so the text before the NUL is cut on a character boundary to keep the NUL inside the field;
// what follows the NUL fills the rest, and a byte left over is a space.
void ToAnsiField(const std::u32string& tip, char (&field)[kTipSize]) {
  std::u32string_view wide = tip;
  size_t nul = wide.find(U'\0');
  std::string bytes;
  if (nul == std::u32string_view::npos) {
    bytes = AnsiCodePage::FromUnicode(wide, kTipSize);
  } else {
    bytes = AnsiCodePage::FromUnicode(wide.substr(0, nul), kTipSize - 1);
    bytes += '\0';
    bytes += AnsiCodePage::FromUnicode(wide.substr(nul + 1), kTipSize - bytes.size());
  }
  bytes.resize(kTipSize, ' ');
  std::memcpy(field, bytes.data(), kTipSize);
}

const CIpHelper& Required(const CIpHelper* ipHelper) {
  if (!ipHelper) Raise(ErrorNumber::ObjectVariableNotSet);
  return *ipHelper;
}

}  // namespace

TrayIcon::TrayIcon(Form& form, FormsRuntime& forms, ShellNotifyIconFn shellNotifyIcon)
    : form_(form), forms_(forms), shellNotifyIcon_(std::move(shellNotifyIcon)) {}

std::string TrayIcon::TotalText(int32_t total, const std::string& groupSeparator) {
  return Trim(FormatGrouped(total, groupSeparator));
}

std::string TrayIcon::TooltipText(int32_t bytesReceived, int32_t bytesSent,
                                  const std::string& groupSeparator) {
  return "Bytes received: " + TotalText(bytesReceived, groupSeparator) + "\r\n" +
         "Bytes sent: " + TotalText(bytesSent, groupSeparator) + std::string(1, '\0');
}

void TrayIcon::Register(const CIpHelper* ipHelper) {
  using namespace NotifyIcon;
  Skip([&] { mTrayData.cbSize = sizeof(NOTIFYICONDATA); });
  Skip([&] { mTrayData.hWnd = form_.hWnd(); });
  Skip([&] { mTrayData.uID = 1; });
  Skip([&] { mTrayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP; });
  Skip([&] { mTrayData.uCallbackMessage = WM_MOUSEMOVE; });
  Skip([&] { mTrayData.hIcon = Images().Picture(kBoth); });
  Skip([&] {
    const CIpHelper& ip = Required(ipHelper);
    SetTip(TooltipText(ip.BytesReceived(), ip.BytesSent(), forms_.DigitGroupSeparator()));
  });
  Skip([&] { Send(NIM_ADD); });
}

void TrayIcon::RefreshTrayIcon(CIpHelper& IpHelper) {
  IpHelper.Interfaces();
  const int32_t received = IpHelper.BytesReceived();
  const int32_t sent = IpHelper.BytesSent();
  const std::string separator = forms_.DigitGroupSeparator();
  form_.Controls("lblRecv").Caption(TotalText(received, separator));
  form_.Controls("lblSent").Caption(TotalText(sent, separator));

  const bool receivedGrew = received > mIconBytesReceived;
  const bool sentGrew = sent > mIconBytesSent;
  ImageList& images = Images();
  if (mTrayData.hIcon == images.Picture(kIdle) && sent == mIconBytesSent &&
      received == mIconBytesReceived)
    return;

  const int32_t image = receivedGrew ? (sentGrew ? kBoth : kReceived) : (sentGrew ? kSent : kIdle);
  mTrayData.hIcon = images.Picture(image);
  mIconBytesReceived = received;
  mIconBytesSent = sent;
  SetTip(TooltipText(received, sent, separator));
  Send(NotifyIcon::NIM_MODIFY);
}

void TrayIcon::Remove() {
  Send(NotifyIcon::NIM_DELETE);
}

// A fixed-length assignment: padded with spaces, or cut, to the field's 64 characters. A
// separator of several characters could make the text longer than the field; the NUL then takes
// the field's last character, so that it is never cut off.
void TrayIcon::SetTip(const std::string& text) {
  std::u32string tip = AnsiCodePage::ToUnicode(text);
  size_t nul = tip.find(U'\0');
  if (nul != std::u32string::npos && nul >= kTipSize) tip.erase(kTipSize - 1, nul - (kTipSize - 1));
  tip.resize(kTipSize, U' ');
  mTip = std::move(tip);
}

void TrayIcon::Send(uint32_t message) {
  ToAnsiField(mTip, mTrayData.szTip);
  shellNotifyIcon_(message, &mTrayData);
}

ImageList& TrayIcon::Images() const {
  return form_.Images("ImageList1");
}
