// SPDX-License-Identifier: GPL-2.0-only
// JSON for scripts: every value in the form of its type, text exactly as UTF-8.
//
//   CHAR, INT              a number:                 3, 4294967295
//   CHAR-ARRAY, INT-ARRAY  an array of numbers, every element the item holds: [1, 7]
//   MAC                    a string:                 "00:1a:7e:00:00:01"
//   STRING                 a string of its UTF-8:    "Gerät"; a text that is not valid
//                          UTF-8 gets its bytes beside it, lossless:
//                          "value": "G\ufffdt", "bytes": "47e474" (each invalid byte
//                          stands as U+FFFD in the string)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/registry/cfg_item.h"

// The text as a JSON string, quotes included: '"', '\', control characters and the
// C1 range escaped (\u001b, \u009b), valid UTF-8 as it is, and each byte that is
// not part of valid UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

// Whether the text is valid UTF-8 throughout.
bool is_utf8(std::string_view text);

// The item's value (`bytes`, the item's length of them) as JSON, in the form of its
// type.
std::string json_value(const cfg_item &row, const uint8_t *bytes);

// For a STRING whose text is not valid UTF-8: ", \"bytes\": \"<hex>\"" to stand
// beside its value in an object; empty otherwise.
std::string json_bytes_beside(const cfg_item &row, const uint8_t *bytes);

// The text a STRING item holds: its bytes up to the first NUL.
std::string string_item_text(const cfg_item &row, const uint8_t *bytes);
