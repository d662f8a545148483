// SPDX-License-Identifier: GPL-2.0-only
// The host's kernel log: every scfg_log call is one record, kept for tests and
// printed by the command-line tool.
#pragma once

#include <string>
#include <vector>

namespace host_log {

struct record {
    int level;        // SCFG_LOG_ERR ... SCFG_LOG_DEBUG, or -1 (SCFG_LOG_DEFAULT): none
    std::string text; // the formatted message, its final newline included
};

// The records kept so far, in call order; the store is empty afterwards.
std::vector<record> take();

// Drops the records kept so far.
void clear();

// The record in the kernel's raw form: "<3>", "<4>", "<6>" or "<7>" and the text
// without its final newline; a message without level as its text alone.
std::string raw_line(const record &r);

// Whether messages are kept as records (on at start).  Long runs turn it off so
// the store does not grow.
void set_record(bool on);

// Whether each message is also printed to standard error (off at start), one line
// each in the raw form.
void set_stderr(bool on);

// Which messages set_stderr prints: those for which `filter` (level and text, as in
// a record) holds; every message when none is set.  Records are kept regardless.
using stderr_filter = bool (*)(int level, const std::string &text);
void set_stderr_filter(stderr_filter filter);

// How set_stderr prints a line: `form` of its raw form (without the line feed);
// the raw form itself when none is set.
using stderr_form = std::string (*)(const std::string &line);
void set_stderr_form(stderr_form form);

} // namespace host_log
