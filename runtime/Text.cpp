/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and does small byte-wise string work. The
 * encoders write through EncodeCodePoint, while Utf8ToUtf32 hands bytes from 0x80 up to
 * DecodeUtf8. Malformed UTF-8 or UTF-16 input turns into U+FFFD rather than an error; the one
 * error raised through Raise is Left's, for a negative length.
 */
#include "runtime/Text.h"

#include <algorithm>

#include "runtime/RuntimeError.h"

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Names are mostly asked for as they were given: equal bytes need no folding.
  if (a == b) return true;
  if (a.size() != b.size()) return false;
  // Folds A to Z only, whatever the locale: the bytes of accented UTF-8 letters must match
  // exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y && lower(x) != lower(y)) return false;
  }
  return true;
}

namespace {

// Bytes of a code point as EncodeCodePoint writes it: every one from U+10000 up takes four.
size_t Utf8Length(char32_t cp) {
  // Must agree with EncodeCodePoint, as both overloads of Utf32ToUtf8 measure space by this count.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Callers provide the room, up to 4 bytes; the result points past the last byte written. U+20AC
// gives E2 82 AC.
char* EncodeCodePoint(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18 & 0x07));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeCodePoint(bytes, cp) - bytes));
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

bool IsHigh(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* units, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && units[i] != 0; ++i) {
    char16_t u = units[i];
    if (IsHigh(u) && i + 1 < maxUnits && IsLow(units[i + 1])) {
      // The units D83D DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  size_t length = 0;
  for (char32_t cp : text) length += Utf8Length(cp);
  std::string out(length, '\0');
  Utf32ToUtf8(text, out);
  return out;
}

size_t Utf32ToUtf8(std::u32string_view text, std::span<char> out) {
  // ASCII, most of any text here, is a byte a character for as far as it goes.
  const size_t most = std::min(text.size(), out.size());
  size_t written = 0;
  for (; written < most && text[written] < 0x80; ++written)
    out[written] = static_cast<char>(text[written]);
  for (char32_t cp : text.substr(written)) {
    const size_t length = Utf8Length(cp);
    // Stops at the first character that does not fit, even if a shorter one follows, so the output
    // stays a prefix of the text.
    if (length > out.size() - written) break;
    EncodeCodePoint(out.data() + written, cp);
    written += length;
  }
  return written;
}

// The position must be below text.size() on entry, since the lead byte is read at once.
char32_t DecodeUtf8(std::string_view text, size_t& at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The shift leaves the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(at + i))) {
      // One byte only, so that a good character after it survives: C3 41 gives U+FFFD, then A.
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Moved on before the range checks, so the overlong form C0 80 gives one U+FFFD for both bytes.
  at += length;
  const bool overlong =
      (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

std::u32string Utf8ToUtf32(std::string_view text) {
  // A character takes a byte at least: written in place, the text is cut to its length after.
  std::u32string out(text.size(), U'\0');
  char32_t* to = out.data();
  for (size_t at = 0; at < text.size();) {
    // ASCII, most of any text here, decodes to itself: DecodeUtf8 is for the rest.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      *to++ = byte;
      ++at;
    } else {
      *to++ = DecodeUtf8(text, at);
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

std::string_view CutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  // The byte at the cut is the first one left out; a continuation byte there means a split
  // character. "a" and U+20AC with a limit of 3 step back over AC and 82 to E2, leaving "a".
  size_t cut = limit;
  while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  return text.substr(0, cut);
}

std::string Left(std::string_view text, int64_t length) {
  if (length < 0) Raise(ErrorNumber::InvalidProcedureCall);
  // The minimum is taken in 64 bits, before the conversion to size_t, so a huge length cannot wrap
  // where size_t has 32 bits.
  return std::string(text.substr(0, static_cast<size_t>(std::min<int64_t>(length, text.size()))));
}
