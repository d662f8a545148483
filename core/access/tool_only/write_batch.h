// SPDX-License-Identifier: GPL-2.0-only
// Several writes with one rewrite of the configuration file: the tool's batch.
#pragma once

#include <cstdint>

#include "core/access/write.h"

// One write of a batch: the arguments of scfg_write.
struct write_request {
    const char *scfg_id;
    int32_t len;
    const void *buf;
};

// Each of the `count` writes as scfg_write_telling makes it, its outcome in
// outcomes[i], except that the file is rewritten once, for all the values stored,
// after the last: it takes all of them or none.
void scfg_write_all_telling(const write_request *requests, uint32_t count, write_outcome *outcomes,
                            const char *call = "scfg_write");
