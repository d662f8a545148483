// SPDX-License-Identifier: GPL-2.0-only
#include "tool/lint/line_checks.h"

#include <cstdio>

#include "core/codec/codec.h"
#include "tool/text/trimming.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &text)
{
    return trimmed_by(text, is_blank);
}

// Bytes from 0x80 up pass, so UTF-8 text is not reported; a NUL passes because it ends a line.
bool is_control(uint8_t byte)
{
    return (byte < 0x20 && byte != 0 && byte != '\t' && byte != '\r' && byte != '\v' &&
            byte != '\f' && byte != '\n') ||
           byte == 0x7f;
}

std::string hex_byte(uint8_t byte)
{
    // Four characters such as \x1b and the closing NUL.
    char text[5];
    std::snprintf(text, sizeof(text), "\\x%02x", byte);
    return text;
}

// The longest quotation of a line's text in a report.
constexpr size_t quoted_limit = 60;

std::string quotation(const std::string &text)
{
    return "\"" + (text.size() > quoted_limit ? text.substr(0, quoted_limit) + "..." : text) +
           "\"";
}

} // namespace

std::optional<std::string> text_after_statement(const std::string &line)
{
    // The comment is cut off before the search, so a ';' that stands only inside a comment, as in
    // "# a; b", ends no statement and gives no report.
    const std::string statement = line.substr(0, line.find_first_of("#["));
    const size_t semicolon = statement.find(';');
    if (semicolon == std::string::npos)
        return std::nullopt;
    const std::string rest = trimmed(statement.substr(semicolon + 1));
    if (rest.empty())
        return std::nullopt;
    // A type keyword at the start and an '=' anywhere behind it make the rest a second statement;
    // all else is reported as plain text. Either way only the wording differs.
    for (const parse_pair &row : parse_pairs)
        if (rest.rfind(row.keyword, 0) == 0 && rest.find('=') != std::string::npos)
            return "a second statement on the line, " + quotation(rest) +
                   ": start-up applies only the first statement of a line and ignores the "
                   "rest; put it on a line of its own";
    return "text after the ';', " + quotation(rest) +
           ": start-up ignores it; start a comment with '#' if it is one";
}

bool begins_with_byte_order_mark(const std::string &line)
{
    return line.rfind("\xef\xbb\xbf", 0) == 0;
}

void control_byte_finder::scan(const char *start, uint32_t length, uint32_t line)
{
    for (uint32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(start[i]);
        if (!is_control(byte))
            continue;
        ++count_;
        // Control bytes below 0x20 use their own value as index, 0 to 31, and 0x7f takes the extra
        // slot 32, so the array needs no more than 33 entries.
        seen_[byte == 0x7f ? 32 : byte] = true;
        // Only the first five places are kept, which bounds memory and message on binary input;
        // count_ goes on counting. Columns are bytes counted from 1.
        if (first_.size() < 5)
            first_.push_back({byte, line, i + 1});
    }
}

std::string control_byte_finder::words() const
{
    if (count_ == 0)
        return {};
    std::string which;
    // Walks the slots in rising order, so each byte value is named once however often it occurs,
    // and slot 32 is turned back into 0x7f.
    for (unsigned byte = 0; byte <= 32; ++byte)
        if (seen_[byte]) {
            // Appended piece by piece: GCC 12 at -O3 takes "literal + string" for an
            // overlapping copy (-Wrestrict).
            if (!which.empty())
                which += ' ';
            which += hex_byte(byte == 32 ? 0x7f : byte);
        }
    std::string where;
    for (const place &p : first_) {
        if (!where.empty())
            where += ", ";
        where += hex_byte(p.byte);
        where += " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
    }
    // With seven control bytes found, the count says 7, five places are listed and ", ..." stands
    // for the other two.
    return "holds " + std::to_string(count_) + " control byte" + (count_ == 1 ? "" : "s") +
           " that no configuration text needs (" + which + "): " + where +
           (count_ > first_.size() ? ", ..." : "") +
           "; start-up reads them as text, and an editor or a terminal may not show them";
}
