// SPDX-License-Identifier: GPL-2.0-only
// A value as get prints it, in a form that set reads back to the same bytes.  A text
// that holds nothing to escape shows as it is, and set takes an unquoted value as it
// is; one that holds a control byte or a double quote shows between double quotes,
// escaped, and set reads the escapes of a value between double quotes.
#pragma once

#include <string>
#include <string_view>

// The value as it is, when it holds no control byte and no '"' and `quote` is
// false; otherwise between double quotes, '\' as "\\", '"' as "\x22" and control
// bytes as terminal_safe escapes them ("\x1b", a line feed as "\n").
std::string quoted_value(std::string_view value, bool quote);

// The bytes that the inside of a double-quoted value stands for: "\\", "\xNN" (two
// hexadecimal digits) and "\n" are read; any other '\' stays as it is.
std::string unquoted_value(std::string_view inside);
