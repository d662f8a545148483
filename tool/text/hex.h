// SPDX-License-Identifier: GPL-2.0-only
// Item bytes on the command line: hexadecimal pairs without separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pairs of hexadecimal digits in either case, possibly none; nothing else.
std::optional<std::vector<uint8_t>> parse_hex(std::string_view text);
// Lower-case pairs, no separators.
std::string format_hex(const uint8_t *bytes, size_t count);
