// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/quoted_value.h"

#include "tool/text/hex.h"
#include "tool/text/terminal_text.h"

std::string quoted_value(std::string_view value, bool quote)
{
    if (!quote && value.find('"') == std::string_view::npos && is_terminal_safe(value))
        return std::string(value);
    // The backslashes are doubled before terminal_safe adds its own.
    std::string doubled;
    doubled.reserve(value.size());
    for (const char c : value)
        if (c == '\\')
            doubled += "\\\\";
        else if (c == '"')
            doubled += "\\x22";
        else
            doubled += c;
    // Appended piece by piece: GCC 12 at -O2 and above warns of a concatenation
    // with a literal (-Wrestrict, a known false positive of its string).
    std::string quoted = "\"";
    quoted += terminal_safe(doubled);
    quoted += '"';
    return quoted;
}

std::string unquoted_value(std::string_view inside)
{
    std::string bytes;
    bytes.reserve(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        const char next = i + 1 < inside.size() ? inside[i + 1] : '\0';
        if (inside[i] != '\\' || (next != '\\' && next != 'n' && next != 'x')) {
            bytes += inside[i];
        } else if (next == '\\' || next == 'n') {
            bytes += next == 'n' ? '\n' : '\\';
            ++i;
        } else if (const auto pair = parse_hex(inside.substr(i + 2, 2));
                   pair && pair->size() == 1) {
            bytes += static_cast<char>(pair->front());
            i += 3;
        } else
            bytes += inside[i];
    }
    return bytes;
}
