// SPDX-License-Identifier: GPL-2.0-only
// What reaches standard error: the kernel log, as much of it as the user asked for,
// and the tool's own words, one line each that starts with "vuzarad: ".
#pragma once

#include <string>

namespace voice {

// From now on, kernel messages go to standard error: with `verbose` every one, in
// the raw kernel form; otherwise the errors and warnings, the trace lines (which
// only debug_level switches on) and the "is inconsistent" reports that bit 8 of
// `debug_level` asks for.
void show_kernel_log(bool verbose, int debug_level);
bool verbose();

// "vuzarad: " and the words on one line (control characters escaped), always.
void say(const std::string &words);
// The same, only without -v: the whole kernel log then tells it instead, and
// standard error stays as the module's own messages make it.
void explain(const std::string &words);

// The words on one line: a line feed as "\n", other control bytes as "\xNN"
// (terminal_safe).
std::string one_line(const std::string &text);
// A file's name as human output shows it: control bytes escaped.
std::string shown_name(const std::string &name);

// While one lives, kernel messages are not printed: the calls the tool makes to
// examine a text on its own are no part of what the store did.
class muted {
public:
    muted();
    muted(const muted &) = delete;
    muted &operator=(const muted &) = delete;
    ~muted();
};

} // namespace voice
