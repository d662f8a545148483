// SPDX-License-Identifier: GPL-2.0-only
// Why a configuration file gives start-up nothing to apply, in words.
#pragma once

#include <cstddef>
#include <string>

// The reason the file at `path` cannot be loaded as a configuration text ("No such
// file or directory", "Is a directory", "Permission denied", "not a text file", or
// the system's words for another failure); empty when it can.
std::string why_not_loadable(const std::string &path);

// The same for the file of the last start-up (`path` is where it read it): the
// reason start-up itself gave when it did not load the file, else why_not_loadable.
std::string why_start_up_did_not_load(const std::string &path);

// Whether the bytes hold what no configuration text holds: control characters other
// than the white space of a line (a NUL alone ends a line, as a line feed does).
bool looks_binary(const char *bytes, size_t size);
