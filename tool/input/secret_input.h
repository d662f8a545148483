// SPDX-License-Identifier: GPL-2.0-only
// A secret's value from standard input, so that it never stands on the command
// line, where every user of the machine sees it in the process list.
#pragma once

#include <string>

// The value: one line of standard input without its line feed (and a carriage
// return before it).  On a terminal a prompt goes to standard error and the typing
// is not echoed.  Empty with the reason in `why` when nothing could be read.
std::string read_secret_value(const std::string &name, std::string *why);
