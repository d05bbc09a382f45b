#pragma once

// Names here are macros of <windows.h>: this header and windows/Win32.h never meet in one file.
#if defined(_WINDOWS_) || defined(WIREWATCH_WIN32_H)
#error "resources/Resources.h and <windows.h> do not go in one file: see windows/Win32.h"
#endif
#define WIREWATCH_CLASHES_WITH_WINDOWS_H 1

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The program's own resources, embedded at build time: every file resources/TYPE/NAME becomes
// the resource NAME of type TYPE. Names and types compare without regard to case.
std::optional<std::span<const uint8_t>> FindResource(std::string_view type, std::string_view name);
