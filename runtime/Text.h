#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Helpers for UTF-8 text. The core's ANSI text is UTF-8 unless the platform installs another code
// page (runtime/AnsiCodePage.h); either way, where a length counts characters of ANSI text, it
// counts bytes.

// Removes leading and trailing space characters (only U+0020; tabs and NULs stay).
std::string Trim(std::string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// UTF-16 code units up to the first zero unit (at most `maxUnits`), as UTF-8. Unpaired
// surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* units, size_t maxUnits);

// One character of UTF-8 text at `at`, which moves past it. A malformed sequence (a stray
// or truncated one, an overlong form, a surrogate, or beyond U+10FFFF) gives U+FFFD; where its
// lead byte or a continuation byte is wrong it consumes one byte, else the whole sequence.
char32_t DecodeUtf8(std::string_view text, size_t& at);

// Code points as UTF-8, and back, by DecodeUtf8's rules.
std::string Utf32ToUtf8(std::u32string_view text);
std::u32string Utf8ToUtf32(std::string_view text);
// As much of `text` as UTF-8 as `out` holds, never half a character: the bytes written.
size_t Utf32ToUtf8(std::u32string_view text, std::span<char> out);

// At most `limit` bytes of UTF-8 text, never half a character.
std::string_view CutUtf8(std::string_view text, size_t limit);

// The first `length` bytes of `text`, or all of it when it is shorter; a negative length is an
// invalid-argument error (5).
std::string Left(std::string_view text, int64_t length);
