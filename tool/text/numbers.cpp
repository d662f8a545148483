// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/numbers.h"

namespace {

// Decimal digits only (at least one), no larger than `limit`.
std::optional<uint64_t> parse_digits(std::string_view text, uint64_t limit)
{
    // Also refuses a lone sign, which is empty once the sign is removed.
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Checking the limit after each digit keeps value within 32 bits before the next
        // multiplication, so the 64-bit sum cannot overflow.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int32_t> parse_decimal_int32(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // The negative side reaches one further: "-2147483648" is taken, "2147483648" is refused.
    const auto magnitude = parse_digits(text, negative ? 2147483648u : 2147483647u);
    if (!magnitude)
        return std::nullopt;
    // Negated in 64 bits, because 2147483648 does not fit an int32_t.
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude)
                                         : static_cast<int64_t>(*magnitude));
}

std::optional<uint32_t> parse_decimal_uint32(std::string_view text)
{
    const auto value = parse_digits(text, 4294967295u);
    if (!value)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}
