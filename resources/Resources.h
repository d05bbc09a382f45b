#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The program's own resources, embedded at build time: every file resources/TYPE/NAME becomes
// the resource NAME of type TYPE. Names and types compare without regard to case.
std::optional<std::span<const uint8_t>> FindResource(std::string_view type, std::string_view name);
