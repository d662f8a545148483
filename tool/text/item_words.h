// SPDX-License-Identifier: GPL-2.0-only
// The tool's words about items: a key that names none, with the nearest names; a
// length too short for an item; the forms an item's value takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/registry/cfg_item.h"

// The names that a key which names no item was probably meant as: the name that
// differs only in case (and in the case of its "CFG_ID_" prefix), else the nearest
// few by edit distance; none when nothing is near.
// The search runs for the first 100 distinct keys of a run only; later keys get none.
std::vector<std::string> similar_item_names(const std::string &key);

// The words among `words` within a third of `word`'s length in edit distance, the
// nearest first (a command meant by an unknown word).
std::vector<std::string> similar_words(const std::string &word,
                                       const std::vector<std::string> &words);

// The name `name` in the form of `key`: with the "CFG_ID_" prefix when the key has
// one in any case, bare otherwise.
std::string key_like(const std::string &key, const std::string &name);

// "no item is named 'mac_address'; did you mean MAC_ADDRESS?", or "no item has the
// id 581 (ids run from 0 to 580)".
std::string no_item_words(const std::string &key);

// "MAC_ADDRESS is 6 bytes; LEN 2 is too short".
// `given` says what was given: "LEN 2", "HEX of 2 bytes".
std::string too_short_words(const cfg_item &item, const std::string &given);

// Why a STRING value cannot be written: the configuration file cannot hold it.
std::string unwritable_text_words(const cfg_item &item);

// The text forms the item's parser takes, e.g. "a number from 0 to 255 (decimal, 0x
// hexadecimal or 0 octal)".
std::string value_forms(const cfg_item &item);

// "'300' is not a CHAR value for DATAPATH_MODE: ..." with the forms it takes.
std::string refused_value_words(const cfg_item &item, const std::string &value);

// The six type keywords, as a file line spells them: "CHAR, INT, ...".
std::string type_keywords();
