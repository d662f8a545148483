// SPDX-License-Identifier: GPL-2.0-only
// Applying the configuration file at start-up: a stage of start-up, which walks the
// file's lines with the line grammar and updates each item a line sets.
#pragma once

#include "core/file/file_error.h"

// What the walk came to: 0 when all lines were walked, -1 when the file was not
// loaded (and `reason` says why: a negative error number), 2 when the walk stopped
// at a line the grammar refused.
struct scfg_file_applied {
    int status;
    file_status reason;
};

// Applies every line of the file in order.
[[nodiscard]] scfg_file_applied parse_scfg_file(const char *path);
