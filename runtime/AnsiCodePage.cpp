#include "runtime/AnsiCodePage.h"

#include <algorithm>
#include <cstddef>

#include "runtime/Text.h"

namespace {

AnsiCodePage::Decoder gDecode = nullptr;
AnsiCodePage::Encoder gEncode = nullptr;

}  // namespace

void AnsiCodePage::Install(Decoder decode, Encoder encode) {
  gDecode = decode;
  gEncode = encode;
}

std::u32string AnsiCodePage::ToUnicode(std::string_view ansi) {
  return gDecode ? gDecode(ansi) : Utf8ToUtf32(ansi);
}

size_t AnsiCodePage::FromUnicode(std::u32string_view text, std::span<char> out) {
  if (!gEncode) return Utf32ToUtf8(text, out);
  // A character takes one or two bytes in a system code page: adding them one at a time is
  // the only way to know where a double-byte one would be split.
  size_t written = 0;
  for (char32_t c : text) {
    std::string one = gEncode(std::u32string_view(&c, 1));
    if (one.size() > out.size() - written) break;
    std::copy(one.begin(), one.end(), out.begin() + static_cast<std::ptrdiff_t>(written));
    written += one.size();
  }
  return written;
}
