// SPDX-License-Identifier: GPL-2.0-only
// The KEY VALUE pairs that set writes: from its command line, and from a batch
// file of lines as people write them ("KEY=VALUE", "KEY = VALUE", "KEY VALUE") or as
// the tool prints them (dump's and diff's configuration-file lines, get's NAME=value
// lines).
#pragma once

#include <string>
#include <vector>

#include "core/registry/cfg_item.h"

struct set_pair {
    std::string key;
    std::string value;
    std::string where;       // "FILE:LINE: " for a line of a batch file; empty otherwise
    bool final_text = false; // a configuration-file line's value: past the grammar already
};

// The words after set: KEY=VALUE when the text before the first '=' names an item,
// KEY VALUE otherwise (a value may hold '=').  Empty, or the usage error.
std::string read_set_words(const std::vector<std::string> &words, std::vector<set_pair> &pairs);

// The lines of the batch file at `path` ("-": standard input) appended to `pairs`;
// blank lines and '#' comments passed by, a UTF-8 byte-order mark at the start
// skipped with a note.  Empty, or why the batch is refused, FILE:LINE first.
std::string read_batch_file(const std::string &path, std::vector<set_pair> &pairs);

// The value as the item's parser takes it, from a form the tool prints: one pair
// of double quotes around the whole (a file line's quoting; a double quote never
// becomes part of a value) is taken away and the escapes inside read, as get
// quotes a text with control bytes, and for an array one pair of braces around it
// (get's form) is taken away.  A configuration-file line's value is left as it is.
std::string parser_text(const cfg_item &item, const set_pair &pair);
