// SPDX-License-Identifier: GPL-2.0-only
// The line grammar on arbitrary lines, and every line the rewrite composes read
// back by it.
//
// Input: the bytes of one line (a NUL among them ends it early, as it ends a line of
// the file; the bytes behind it must stay untouched).  The same bytes also give an
// item and a value for the composer: the first two the item id (little-endian,
// modulo the item count), the following ones the value, missing bytes zero.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/codec/codec.h"
#include "core/file/item_line.h"
#include "core/file/line_grammar.h"
#include "fuzz_support.h"
#include "core/registry/cfg_item.h"

namespace {

using fuzz_support::take_log;

// The kernel's white space, as skip_spaces and strim apply it around keyword and name.
bool is_line_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || static_cast<unsigned char>(c) == 0xa0;
}

// A text the result points at: it starts inside the line and ends at or before the
// line's terminator.
bool lies_inside(const char *text, const char *line, size_t length)
{
    return text && text >= line && text <= line + length && text + strlen(text) <= line + length;
}

bool holds_any(const char *text, const char *set)
{
    return std::strpbrk(text, set) != nullptr;
}

void check_any_line(const uint8_t *data, size_t size)
{
    auto line = fuzz_support::text_copy(data, size);
    const size_t length = std::strlen(line.get());
    const std::string before(line.get(), length);

    cfg_pair pair{nullptr, nullptr};
    const int result = parse_cfg_line(line.get(), &pair);
    const auto log = take_log();

    // What lies behind the line's terminator is another line's: never written.
    FUZZ_CHECK(std::memcmp(line.get() + length, data + length, size - length) == 0);
    FUZZ_CHECK(result == cfg_line_nothing || result == cfg_line_pair || result == cfg_line_error);
    if (result == cfg_line_error) {
        FUZZ_CHECK(log.size() == 1);
        FUZZ_CHECK(log[0] == "<4>format error" || log[0] == "<4>Unknown cfg type");
        return;
    }
    FUZZ_CHECK(log.empty());
    if (result == cfg_line_nothing)
        return;

    FUZZ_CHECK(lies_inside(pair.name, line.get(), length));
    FUZZ_CHECK(lies_inside(pair.value, line.get(), length));
    FUZZ_CHECK(pair.name + std::strlen(pair.name) < pair.value);

    // The name ends at the first '=' and never holds the statement's delimiters; it
    // is trimmed of line white space.
    FUZZ_CHECK(!holds_any(pair.name, "=;#["));
    const size_t name_length = std::strlen(pair.name);
    FUZZ_CHECK(name_length == 0 ||
               (!is_line_space(pair.name[0]) && !is_line_space(pair.name[name_length - 1])));
    // A value never holds a double quote, a comment or the statement end, and outside
    // STRING statements no braces.
    FUZZ_CHECK(!holds_any(pair.value, "\";#["));
    size_t at = 0;
    while (at < before.size() && is_line_space(before[at]))
        ++at;
    const bool string_statement = before.compare(at, 6, "STRING") == 0;
    FUZZ_CHECK(string_statement || !holds_any(pair.value, "{}"));
    // Without double quotes, value white space never survives.
    if (before.find('"') == std::string::npos)
        FUZZ_CHECK(!holds_any(pair.value, " \t\r\n"));
}

// What the file gives back for a value: a STRING up to its first NUL (the formatter
// stops there), everything else exactly.
void expected_read_back(const cfg_item &item, const uint8_t *value, uint8_t *expected)
{
    std::memcpy(expected, value, item.length);
    if (item.parser != parse_string)
        return;
    const void *nul = std::memchr(expected, 0, item.length);
    if (nul) {
        const size_t at = static_cast<const uint8_t *>(nul) - expected;
        std::memset(expected + at, 0, item.length - at);
    }
}

void check_composed_line(const uint8_t *data, size_t size)
{
    if (size < 2)
        return;
    const cfg_item &row = ax_cfg_id[(data[0] | data[1] << 8) % scfg_item_count];
    uint8_t value[scfg_max_item_length] = {};
    std::memcpy(value, data + 2, std::min<size_t>(size - 2, row.length));
    const cfg_item item{row.name, value, row.parser, row.length};

    std::unique_ptr<char[]> buffer(new char[scfg_line_buffer_size]);
    const uint32_t length = compose_item_line(buffer.get(), &item);
    const bool writable =
        item.parser != parse_string || string_value_is_writable(value, item.length);
    // Only a STRING that the file cannot hold has no line.
    FUZZ_CHECK((length == 0) == !writable);
    FUZZ_CHECK(take_log().empty());
    if (length == 0)
        return;

    // One line: a newline at its end and nowhere else, no NUL, which would split it.
    FUZZ_CHECK(length < scfg_line_buffer_size && buffer[length] == '\0');
    FUZZ_CHECK(buffer[length - 1] == '\n');
    FUZZ_CHECK(!std::memchr(buffer.get(), '\n', length - 1));
    FUZZ_CHECK(std::strlen(buffer.get()) == length);

    buffer[length - 1] = '\0';
    cfg_pair pair{nullptr, nullptr};
    FUZZ_CHECK(parse_cfg_line(buffer.get(), &pair) == cfg_line_pair);
    FUZZ_CHECK(take_log().empty());
    FUZZ_CHECK(std::string(pair.name) == std::string(scfg_id_prefix) + item.name);

    uint8_t scratch[scfg_scratch_size] = {};
    FUZZ_CHECK(item.parser(pair.value, scratch) == 0);
    uint8_t expected[scfg_max_item_length];
    expected_read_back(item, value, expected);
    FUZZ_CHECK(std::memcmp(scratch, expected, item.length) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scfg_bind_values();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check_any_line(data, size);
    check_composed_line(data, size);
    return 0;
}
