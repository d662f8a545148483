// SPDX-License-Identifier: GPL-2.0-only
// Why a configuration file gives start-up nothing to apply, in words.
#pragma once

#include <cstddef>
#include <string>

// The reason the file at `path`, that of the last start-up, cannot be loaded as a
// configuration text: start-up's own ("No such file or directory", "Is a
// directory", "Permission denied", the system's words for another failure) when it
// did not load it, else "not a text file" or the tool's bound; empty when it can.
std::string why_not_loadable(const std::string &path);

// Whether the bytes hold what no configuration text holds: control characters other
// than the white space of a line (a NUL alone ends a line, as a line feed does).
bool looks_binary(const char *bytes, size_t size);
