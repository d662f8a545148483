// SPDX-License-Identifier: GPL-2.0-only
// What start-up would store differently from what a value text says: the value is
// parsed by the item's own parser, the stored bytes are formatted back by the
// item's own formatter, and the two are compared, with the reason for each
// difference in words.
#pragma once

#include <string>
#include <vector>

#include "core/registry/cfg_item.h"

struct value_said {
    std::string text;                // as the line or property shows it, line white space trimmed
    std::string value;               // what the parser gets: for a file line, the grammar's result
    bool from_file;                  // a file line's value has passed the grammar's compaction
    std::string reader = "start-up"; // who stores it, in the words
};

// The differences, one sentence each ending with what start-up stores; none when the
// stored value is what the text says.  The value must be one that the item's parser
// accepts.
std::vector<std::string> value_changes(const cfg_item &item, const value_said &said);

// "; \"08\" starts with 0, which makes it octal, ..." when a number of the value
// holds 8 or 9 behind a leading 0; empty otherwise.
std::string octal_digit_note(const cfg_item &item, const std::string &value);

// Why the item's parser refuses the value, with the forms it takes.
std::string value_refusal(const cfg_item &item, const std::string &value);
