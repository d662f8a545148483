// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/terminal_text.h"

#include <cstdint>

namespace {

// Decodes UTF-8 strictly and uses that to escape control characters for display. The text is
// walked by whole sequences where they are valid and by single bytes elsewhere, so a C1 control is
// caught in both forms. The check for safe text runs the same conversion and compares, so the two
// cannot disagree.
void escape(std::string &out, uint8_t byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

} // namespace

size_t utf8_sequence(std::string_view text, size_t at, uint32_t *point)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    size_t length;
    uint32_t least;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        least = 0x10000;
    } else
        return 0;
    if (at + length > text.size())
        return 0;
    // Keeps the lead's payload bits: for length 3 the mask is 0x0f.
    uint32_t value = lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3f);
    }
    // Refuses overlong forms, points past the Unicode range and surrogates; e0 80 80 decodes to 0,
    // below the least of 0x800.
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *point = value;
    return length;
}

std::string terminal_safe(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte == '\n') {
            out += "\\n";
            ++i;
        } else if (byte < 0x20 || byte == 0x7f) {
            escape(out, byte);
            ++i;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
        } else if (uint32_t point = 0; const size_t length = utf8_sequence(text, i, &point)) {
            // U+0080 to U+009F are the C1 controls in UTF-8.
            if (point <= 0x9f) {
                // Points from 0x80 to 0x9f take exactly two bytes, so text[i + 1] exists.
                escape(out, byte);
                escape(out, static_cast<uint8_t>(text[i + 1]));
            } else
                out.append(text.substr(i, length));
            i += length;
        } else {
            // A byte outside UTF-8: a Latin-1 letter stays, a C1 control does not.
            if (byte < 0xa0)
                escape(out, byte);
            else
                out += static_cast<char>(byte);
            ++i;
        }
    }
    return out;
}

bool is_terminal_safe(std::string_view text)
{
    // Each escape makes the text longer, so equality means nothing was escaped.
    return terminal_safe(text) == text;
}
