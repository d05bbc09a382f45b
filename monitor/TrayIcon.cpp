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

// The fixed-length field of the classic run time: the text padded with spaces, or cut, to the
// field's 64 characters. A separator of several characters could make the text longer than the
// field; the NUL then takes the field's last character, so that it is never cut off.
template <class Char>
void FitTip(std::basic_string_view<Char> chars, std::span<Char, kTipSize> tip) {
  const auto nul = std::find(chars.begin(), chars.end(), Char{0});
  auto out = tip.begin();
  if (nul != chars.end() && nul - chars.begin() >= static_cast<std::ptrdiff_t>(kTipSize)) {
    out = std::copy_n(chars.begin(), kTipSize - 1, out);
    chars.remove_prefix(static_cast<size_t>(nul - chars.begin()));
  }
  out = std::copy_n(chars.begin(), std::min<size_t>(chars.size(), tip.end() - out), out);
  std::fill(out, tip.end(), Char{' '});
}

// Each character becomes its bytes in the ANSI code page, UTF-8 or the system's: one character
// can take several bytes, so 64 characters need not fit 64 bytes. The shell reads the tip up to its
// NUL, so the text before the NUL is cut on a character boundary to keep the NUL inside the field;
// what follows the NUL fills the rest, and a byte left over is a space.
void ToAnsiField(std::u32string_view wide, char (&field)[kTipSize]) {
  const auto nul = std::find(wide.begin(), wide.end(), U'\0');
  size_t filled;
  if (nul == wide.end()) {
    filled = AnsiCodePage::FromUnicode(wide, field);
  } else {
    const auto before = static_cast<size_t>(nul - wide.begin());
    filled = AnsiCodePage::FromUnicode(wide.substr(0, before), std::span(field, kTipSize - 1));
    field[filled++] = '\0';
    filled += AnsiCodePage::FromUnicode(wide.substr(before + 1),
                                        std::span(field + filled, kTipSize - filled));
  }
  std::memset(field + filled, ' ', kTipSize - filled);
}

// Every code page the text can be in, UTF-8 and the systems' ANSI ones, spells the ASCII
// characters as ASCII: such a text is its own field, with no conversion either way. The totals'
// tooltip is one every tick that traffic flows.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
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

void TrayIcon::SetTip(const std::string& text) {
  if (IsAscii(text)) {
    FitTip(std::string_view(text), std::span(mTrayData.szTip));
    return;
  }
  char32_t tip[kTipSize];
  FitTip(std::u32string_view(AnsiCodePage::ToUnicode(text)), std::span(tip));
  ToAnsiField(std::u32string_view(tip, kTipSize), mTrayData.szTip);
}

void TrayIcon::Send(uint32_t message) {
  shellNotifyIcon_(message, &mTrayData);
}

ImageList& TrayIcon::Images() const {
  return form_.Images("ImageList1");
}
