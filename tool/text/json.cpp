// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/json.h"

#include <cstdio>

std::string json_string(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[7];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else
            out += c;
    }
    return out + "\"";
}
