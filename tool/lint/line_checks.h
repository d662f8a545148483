// SPDX-License-Identifier: GPL-2.0-only
// Checks of a configuration line that the grammar passes without a word, and of
// bytes that no configuration text needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What follows the ';' that ends the statement, before any comment: start-up
// ignores it.  A second statement there, or other text, in words; none when
// only blanks follow.
std::optional<std::string> text_after_statement(const std::string &line);

// Whether the text begins with a UTF-8 byte-order mark (EF BB BF), which start-up
// reads as part of the first line.
bool begins_with_byte_order_mark(const std::string &line);

// The control bytes of a configuration text (below 0x20 other than the white
// space of a line, and 0x7f; a NUL ends a line and is no such byte), where they
// stand.
class control_byte_finder {
public:
    // Notes the control bytes of one line, numbered as editors number them.
    void scan(const char *start, uint32_t length, uint32_t line);
    // "holds control bytes that no configuration text needs: \x01 at line 3
    // (column 12), ...": empty when none was found.
    std::string words() const;

private:
    struct place {
        uint8_t byte;
        uint32_t line;
        uint32_t column;
    };
    std::vector<place> first_; // the first few, for the words
    uint64_t count_ = 0;
    bool seen_[32 + 1] = {};   // which bytes, 0x7f as the last
};
