// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/json.h"

#include <cstdio>
#include <cstring>

#include "core/codec/codec.h"
#include "tool/text/hex.h"
#include "tool/text/terminal_text.h"

namespace {

// Renders item values as JSON, choosing number, array or string by the row's parser function.
// Strings are walked one UTF-8 sequence at a time, and bytes that form none are replaced, which
// loses them. For such a text the hexadecimal field keeps the original bytes. Both take their text
// from the same helper, so they agree on where it ends.
void escape_point(std::string &out, uint32_t point)
{
    // Room for a backslash, 'u', four digits and the NUL; the caller passes points no higher than
    // 0x9f.
    char escaped[7];
    std::snprintf(escaped, sizeof(escaped), "\\u%04x", point);
    out += escaped;
}

template <typename Element> std::string number_array(const uint8_t *bytes, uint32_t length)
{
    std::string out = "[";
    // Takes whole elements only: 6 bytes of 4-byte elements give one number.
    for (uint32_t at = 0; at + sizeof(Element) <= length; at += sizeof(Element)) {
        Element element;
        // Copied because the bytes need not be aligned for Element; the number is read in the
        // host's byte order.
        std::memcpy(&element, bytes + at, sizeof(element));
        out += (at ? ", " : "") + std::to_string(element);
    }
    return out + "]";
}

} // namespace

bool is_utf8(std::string_view text)
{
    uint32_t point = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_sequence(text, i, &point);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        uint32_t point = 0;
        const size_t length = utf8_sequence(text, i, &point);
        // Skips a single byte, so a valid character right after a broken one is still found: 47 e4
        // 74 becomes G, U+FFFD, t.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (point == '"' || point == '\\') {
            out += '\\';
            out += static_cast<char>(point);
        } else if (point == '\n')
            out += "\\n";
        else if (point == '\t')
            out += "\\t";
        else if (point < 0x20 || (point >= 0x7f && point <= 0x9f))
            escape_point(out, point);
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out + "\"";
}

std::string string_item_text(const cfg_item &row, const uint8_t *bytes)
{
    // A text that fills the item has no NUL, so the search and the length stop at row.length.
    const void *nul = std::memchr(bytes, '\0', row.length);
    const size_t length = nul ? static_cast<const uint8_t *>(nul) - bytes : row.length;
    return std::string(reinterpret_cast<const char *>(bytes), length);
}

std::string json_value(const cfg_item &row, const uint8_t *bytes)
{
    if (row.parser == parse_char)
        return std::to_string(bytes[0]);
    if (row.parser == parse_int) {
        uint32_t word;
        std::memcpy(&word, bytes, sizeof(word));
        return std::to_string(word);
    }
    if (row.parser == parse_char_array)
        return number_array<uint8_t>(bytes, row.length);
    if (row.parser == parse_int_array)
        return number_array<uint32_t>(bytes, row.length);
    if (row.parser == parse_string)
        return json_string(string_item_text(row, bytes));
    // MAC, and whatever has a formatter of its own: its text.
    const cfg_item shown{row.name, const_cast<uint8_t *>(bytes), row.parser, row.length};
    char text[scfg_scratch_size];
    const char *formatted = cfg_item_sprintf(text, sizeof(text), &shown);
    // When the formatter returns null, the value is an empty JSON string.
    return json_string(formatted ? formatted : "");
}

std::string json_bytes_beside(const cfg_item &row, const uint8_t *bytes)
{
    if (row.parser != parse_string)
        return {};
    const std::string text = string_item_text(row, bytes);
    if (is_utf8(text))
        return {};
    return ", \"bytes\": \"" +
           format_hex(reinterpret_cast<const uint8_t *>(text.data()), text.size()) + "\"";
}
