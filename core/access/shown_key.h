// SPDX-License-Identifier: GPL-2.0-only
// A key as a message of the kernel log shows it.  A key is its caller's text (a
// driver may pass one it got from user space, a file line or a device tree gives
// one): a line feed in it would split the message into a second record, and an
// escape byte would reach whoever reads the log as a command.
#pragma once

#include <cstdint>

// At most this many bytes of a key are shown; no key that names an item is longer.
inline constexpr uint32_t scfg_key_shown_bytes = 64;

// The key with printable ASCII as it is, a line feed as "\n" and every other byte
// as "\xNN", as the board's tool shows control bytes; "..." after the 64th byte
// when the key goes on.  No byte past the 65th is read.
struct shown_key {
    char text[scfg_key_shown_bytes * 4 + sizeof("...")];
};
shown_key show_key(const char *key);
