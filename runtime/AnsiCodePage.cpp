#include "runtime/AnsiCodePage.h"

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

std::string AnsiCodePage::FromUnicode(std::u32string_view text, size_t limit) {
  if (!gEncode) {
    std::string bytes = Utf32ToUtf8(text);
    bytes.resize(CutUtf8(bytes, limit).size());
    return bytes;
  }
  // A character takes one or two bytes in a system code page: adding them one at a time is
  // the only way to know where a double-byte one would be split.
  std::string bytes;
  for (char32_t c : text) {
    std::string one = gEncode(std::u32string_view(&c, 1));
    if (bytes.size() + one.size() > limit) break;
    bytes += one;
  }
  return bytes;
}
