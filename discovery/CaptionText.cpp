#include "discovery/CaptionText.h"

#include <algorithm>
#include <span>

#include "runtime/AnsiCodePage.h"

namespace {

// Embeddings, overrides, isolates and their ends, and the marks.
bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
bool IsLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string CaptionText::PlainName(const std::string& Name) {
  const std::u32string text = AnsiCodePage::ToUnicode(Name);
  if (std::none_of(text.begin(), text.end(),
                   [](char32_t c) { return IsBidiControl(c) || IsLineBreak(c); }))
    return Name;
  std::u32string plain;
  for (char32_t c : text)
    if (!IsBidiControl(c)) plain += IsLineBreak(c) ? U' ' : c;
  // Every character in any code page takes at most four bytes.
  std::string out(plain.size() * 4, '\0');
  out.resize(AnsiCodePage::FromUnicode(plain, std::span<char>(out)));
  return out;
}
