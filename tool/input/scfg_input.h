// SPDX-License-Identifier: GPL-2.0-only
// The configuration file as the tool hands it to start-up: a regular file as it
// is; a pipe (standard input, "<(...)") read to its end, for commands that only
// read, into a private copy that start-up and the lint then read; anything else,
// or a file beyond the bound, refused in words before start-up reads a byte.
#pragma once

#include <string>

#include "tool/module_params.h"

// Readies params.scfg_file for start-up and sets settings.scfg_read_path; empty
// when the run goes on, otherwise why not (exit status 1).  `writes`: the command
// rewrites the file, which a pipe cannot be.
std::string prepare_scfg_file(module_parameters &params, bool writes);
