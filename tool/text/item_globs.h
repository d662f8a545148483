// SPDX-License-Identifier: GPL-2.0-only
// Keys that are globs of item names ('PON_*'), as get and unset take them.
#pragma once

#include <string>
#include <vector>

// Whether the key is a glob: it holds '*', '?' or '['.
bool is_glob(const std::string &key);

// A key as given, or a name that a glob matched.
struct key_asked {
    std::string key;
    bool by_glob;
};

// The keys with each glob replaced by the names it matches, in id order ("PON_*",
// or "CFG_ID_PON_*" matched against the prefixed names); a glob that matches none
// adds its words to `unmatched` ("no item name matches 'NOPE_*'").  `globbed` is
// set when any key was a glob.
std::vector<key_asked> expand_item_globs(const std::vector<std::string> &keys, bool *globbed,
                                           std::vector<std::string> *unmatched);
