#include "monitor/TrayIcon.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "runtime/AnsiCodePage.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeError.h"
#include "runtime/SkipMode.h"

namespace {

constexpr size_t kTipSize = sizeof NOTIFYICONDATA{}.szTip;

// The position of the tooltip's NUL, or npos. std::find, unrolled where char_traits' find of
// char32_t is not: the tooltip is searched twice a tick.
size_t NulOf(std::u32string_view text) {
  auto found = std::find(text.begin(), text.end(), U'\0');
  return found == text.end() ? std::u32string_view::npos
                             : static_cast<size_t>(found - text.begin());
}

// Each character becomes its bytes in the ANSI code page, UTF-8 or the system's: one character
// can take several bytes, so 64 characters need not fit 64 bytes. The shell reads the tip up to its
// NUL, so the text before the NUL is cut on a character boundary to keep the NUL inside the field;
// what follows the NUL fills the rest, and a byte left over is a space.
void ToAnsiField(const std::u32string& tip, char (&field)[kTipSize]) {
  std::u32string_view wide = tip;
  size_t nul = NulOf(wide);
  size_t filled;
  if (nul == std::u32string_view::npos) {
    filled = AnsiCodePage::FromUnicode(wide, field);
  } else {
    filled = AnsiCodePage::FromUnicode(wide.substr(0, nul), std::span(field, kTipSize - 1));
    field[filled++] = '\0';
    filled += AnsiCodePage::FromUnicode(wide.substr(nul + 1),
                                        std::span(field + filled, kTipSize - filled));
  }
  std::memset(field + filled, ' ', kTipSize - filled);
}

const CIpHelper& Required(const CIpHelper* ipHelper) {
  if (!ipHelper) Raise(ErrorNumber::ObjectVariableNotSet);
  return *ipHelper;
}

}  // namespace

TrayIcon::TrayIcon(Form& form, FormsRuntime& forms, ShellNotifyIconFn shellNotifyIcon)
    : form_(form), forms_(forms), shellNotifyIcon_(std::move(shellNotifyIcon)) {}

// The labels' text is the trimmed pattern, but a grouped number begins with its sign or a digit
// and ends with a digit: there is never a space to trim.
std::string TrayIcon::TotalText(uint64_t total, const std::string& groupSeparator) {
  return FormatGrouped(total, groupSeparator);
}

std::string TrayIcon::TooltipText(uint64_t bytesReceived, uint64_t bytesSent,
                                  const std::string& groupSeparator) {
  return TooltipOf(bytesReceived, bytesSent, TotalText(bytesReceived, groupSeparator),
                   TotalText(bytesSent, groupSeparator));
}

// The field holds both totals with their digit groups up to 999,999,999,999 each. Past that
// the fixed-length field would cut the second one short, a wrong figure: both then go without
// groups, which keeps them whole up to 15 digits each.
std::string TrayIcon::TooltipOf(uint64_t bytesReceived, uint64_t bytesSent,
                                const std::string& receivedText, const std::string& sentText) {
  std::string tip = TooltipOf(receivedText, sentText);
  if (tip.size() <= kTipSize) return tip;
  return TooltipOf(TotalText(bytesReceived, ""), TotalText(bytesSent, ""));
}

std::string TrayIcon::TooltipOf(const std::string& receivedText, const std::string& sentText) {
  constexpr std::string_view kReceivedLine = "Bytes received: ";
  constexpr std::string_view kSentLine = "\r\nBytes sent: ";
  std::string tip;
  tip.reserve(kReceivedLine.size() + receivedText.size() + kSentLine.size() + sentText.size() + 1);
  tip.append(kReceivedLine).append(receivedText).append(kSentLine).append(sentText) += '\0';
  return tip;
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
  IpHelper.ReadCounters();
  const uint64_t received = IpHelper.BytesReceived();
  const uint64_t sent = IpHelper.BytesSent();
  const std::string separator = forms_.DigitGroupSeparator();
  // Formatted once for the labels and the tooltip alike.
  const std::string receivedText = TotalText(received, separator);
  const std::string sentText = TotalText(sent, separator);
  form_.Controls("lblRecv").Caption(receivedText);
  form_.Controls("lblSent").Caption(sentText);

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
  SetTip(TooltipOf(received, sent, receivedText, sentText));
  Send(NotifyIcon::NIM_MODIFY);
}

void TrayIcon::Remove() {
  Send(NotifyIcon::NIM_DELETE);
}

// A fixed-length assignment: padded with spaces, or cut, to the field's 64 characters. A
// separator of several characters could make the text longer than the field; the NUL then takes
// the field's last character, so that it is never cut off.
void TrayIcon::SetTip(const std::string& text) {
  const std::u32string tip = AnsiCodePage::ToUnicode(text);
  std::u32string_view chars = tip;
  size_t nul = NulOf(chars);
  // Written into mTip, which keeps its 64 characters' room from one tick to the next.
  mTip.clear();
  if (nul != std::u32string_view::npos && nul >= kTipSize) {
    mTip.append(chars.substr(0, kTipSize - 1));
    chars.remove_prefix(nul);
  }
  mTip.append(chars.substr(0, kTipSize - mTip.size()));
  mTip.resize(kTipSize, U' ');
}

void TrayIcon::Send(uint32_t message) {
  ToAnsiField(mTip, mTrayData.szTip);
  shellNotifyIcon_(message, &mTrayData);
}

ImageList& TrayIcon::Images() const {
  return form_.Images("ImageList1");
}
