// SPDX-License-Identifier: GPL-2.0-only
// Text that is safe to show on a terminal: what an item, a file or its name holds
// may be anything, and a raw escape byte would reach the terminal as a command.
#pragma once

#include <string>
#include <string_view>

// The text with every control byte escaped, as `ls -b` and git quote them: a line
// feed as "\n", bytes below 0x20, 0x7f and C1 controls as "\xNN" (C1 both as a
// byte outside UTF-8 and as the UTF-8 form of U+0080 to U+009F, "\xc2\x9b").  Valid
// UTF-8 and other bytes from 0xa0 on stay as they are, so the text never makes
// more than one line.
std::string terminal_safe(std::string_view text);

// Whether terminal_safe leaves the text as it is.
bool is_terminal_safe(std::string_view text);
