// SPDX-License-Identifier: GPL-2.0-only
// Numbers of the command line: lengths and TLV types, in decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An optional sign and decimal digits, within the signed 32-bit range.
std::optional<int32_t> parse_decimal_int32(std::string_view text);
// Decimal digits only, within the unsigned 32-bit range.
std::optional<uint32_t> parse_decimal_uint32(std::string_view text);
