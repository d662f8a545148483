// SPDX-License-Identifier: GPL-2.0-only
// Text that is safe to show on a terminal: what an item, a file or its name holds
// may be anything, and a raw escape byte would reach the terminal as a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text with every control byte escaped, as `ls -b` and git quote them: a line
// feed as "\n", bytes below 0x20, 0x7f and C1 controls as "\xNN" (C1 both as a
// byte outside UTF-8 and as the UTF-8 form of U+0080 to U+009F, "\xc2\x9b").  Valid
// UTF-8 and other bytes from 0xa0 on stay as they are, so the text never makes
// more than one line.
std::string terminal_safe(std::string_view text);

// The length of the valid UTF-8 sequence that starts at `at` (1 for ASCII), its
// code point in *point; 0 when no valid sequence starts there.
size_t utf8_sequence(std::string_view text, size_t at, uint32_t *point);

// Whether terminal_safe leaves the text as it is.
bool is_terminal_safe(std::string_view text);
