// SPDX-License-Identifier: GPL-2.0-only
// The tool's human output on arbitrary bytes: no control byte reaches the terminal.
//
// Input: the bytes of a configuration file.  Its lint reports are shown as check
// shows them; the same bytes, as an item's value (the first two the item id,
// little-endian, modulo the item count), are shown as get and describe show it, and
// get's form of them is read back to the same text.
// Every shown text must be one line holding no byte below 0x20, no 0x7f and no C1
// control, raw or in UTF-8.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/codec/codec.h"
#include "core/registry/cfg_item.h"
#include "fuzz_support.h"
#include "tool/lint/lint.h"
#include "tool/text/quoted_value.h"
#include "tool/text/terminal_text.h"

namespace {

// What a terminal would take as a control: checked byte by byte with a decoder of
// its own, not with terminal_safe's.
bool reaches_terminal_safely(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x20 || byte == 0x7f)
            return false;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // Two-byte UTF-8 of U+0080 to U+009F is C1.
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
            static_cast<uint8_t>(text[i + 1]) <= 0x9f)
            return false;
        // A raw C1 byte that no lead byte before it claims.
        size_t follow = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0;
        if (follow == 0 && byte <= 0x9f)
            return false;
        ++i;
        while (follow-- > 0 && i < text.size() && (static_cast<uint8_t>(text[i]) & 0xc0) == 0x80)
            ++i;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    FUZZ_CHECK(reaches_terminal_safely(terminal_safe(bytes)));

    const file_review review = review_configuration(bytes.c_str(), static_cast<uint32_t>(size));
    for (const lint_report &report : review.reports)
        FUZZ_CHECK(reaches_terminal_safely(terminal_safe(report.message)));
    (void)fuzz_support::take_log();

    if (size >= 2) {
        const cfg_item &row = ax_cfg_id[(data[0] | data[1] << 8) % scfg_item_count];
        uint8_t value[scfg_max_item_length] = {};
        std::memcpy(value, data + 2, std::min<size_t>(size - 2, row.length));
        const cfg_item shown{row.name, value, row.parser, row.length};
        char text[scfg_scratch_size];
        if (cfg_item_sprintf(text, sizeof(text), &shown)) {
            FUZZ_CHECK(reaches_terminal_safely(terminal_safe(text)));
            // get's form, which set reads back to the same text.
            for (const bool quote : {false, true}) {
                const std::string printed = quoted_value(text, quote);
                FUZZ_CHECK(reaches_terminal_safely(printed));
                const bool quoted = printed != text;
                FUZZ_CHECK(!quoted || (printed.size() >= 2 && printed.front() == '"' &&
                                       printed.back() == '"' &&
                                       unquoted_value(std::string_view(printed).substr(
                                           1, printed.size() - 2)) == text));
            }
        }
    }
    return 0;
}
