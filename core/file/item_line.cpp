// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/item_line.h"

#include "core/codec/codec.h"
#include "core/seam/kernel_lib.h"
#include "core/registry/text.h"

namespace {

// Outside double quotes the grammar drops blanks, tabs and carriage returns; braces
// there stay in a STRING, but the file's lint reports them as an array's braces
// put in a text by mistake.
bool needs_quotes(const char *text)
{
    for (; *text; ++text)
        if (*text == ' ' || *text == '\t' || *text == '\r' || *text == '{' || *text == '}')
            return true;
    return false;
}

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] bool writable(const uint8_t *value, uint32_t length)
{
    const uint32_t n = scfg_text::bounded_length(value, length);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t c = value[i];
        if (c == '"' || c == '#' || c == '[' || c == ';' || c == '\n')
            return false;
    }
    return true;
}

// The line of `item` with `value` (a text at `buffer + scfg_line_value_offset`, or
// anywhere else outside the head) as its value text.
uint32_t compose_line(char *buffer, const cfg_item *item, const char *value, bool quoted)
{
    const char *keyword = lookup_parser_name(item->parser);
    if (!keyword)
        return 0;
    const uint32_t value_length = strlen(value);
    // The head never reaches the value: 86 characters for every catalogue item.
    const int head = sprintf(buffer, "%-15s %s%-60s = ", keyword, scfg_id_prefix, item->name);
    const uint32_t tail = (quoted ? 2 : 0) + 2; // quotes, ';' and the newline
    // The 1 is for the NUL. With an 86-byte head, an unquoted value may have at most 935 bytes: 86
    // + 935 + 2 + 1 = 1024.
    if (head <= 0 || static_cast<uint32_t>(head) > scfg_line_value_offset ||
        head + value_length + tail + 1 > scfg_line_buffer_size)
        return 0;

    char *at = buffer + head;
    if (quoted)
        *at++ = '"';
    // A value rendered at offset 128 moves down to 86, or 87 behind a quote, so one longer than
    // the gap overlaps its destination and memcpy would not do.
    memmove(at, value, value_length);
    at += value_length;
    if (quoted)
        *at++ = '"';
    *at++ = ';';
    *at++ = '\n';
    *at = '\0';
    // The count takes in the newline but not the NUL.
    return static_cast<uint32_t>(at - buffer);
}

} // namespace

bool string_value_is_writable(const uint8_t *value, uint32_t length)
{
    return writable(value, length);
}

uint32_t compose_item_line(char *buffer, const cfg_item *item)
{
    const bool is_string = item->parser == parse_string;
    if (is_string && !writable(item->value, item->length))
        return 0;

    char *value = buffer + scfg_line_value_offset;
    if (!lookup_parser_name(item->parser) ||
        !cfg_item_sprintf(value, scfg_line_buffer_size - scfg_line_value_offset, item))
        return 0;
    return compose_line(buffer, item, value, is_string && needs_quotes(value));
}

uint32_t compose_item_line_with_text(char *buffer, const cfg_item *item, const char *text)
{
    // The text skips the writable check, so a ';' or '#' in it goes out as it stands.
    return compose_line(buffer, item, text, false);
}
