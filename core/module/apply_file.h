// SPDX-License-Identifier: GPL-2.0-only
// Applying the configuration file at start-up: a stage of start-up, which walks the
// file's lines with the line grammar and updates each item a line names.
#pragma once

// Applies every line of the file in order: 0 when all lines were walked, -1 when
// the file was not loaded, 2 when the walk stopped at a line the grammar refused.
[[nodiscard]] int parse_scfg_file(const char *path);
