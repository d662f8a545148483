// SPDX-License-Identifier: GPL-2.0-only
// The writes of the tool's commands.  A value stored but not in the file is lost
// when the tool exits, so that is no success.
#pragma once

#include <cstdint>
#include <string>

#include "core/access/tool_only/write_batch.h"
#include "vuzarad/scfg.h"

// ax_scfg_write(0, ...) and ax_device_config_tlv_set(0, ...), telling also whether
// the configuration file took the value.
[[nodiscard]] write_outcome write_item(const char *key, int32_t len, const void *bytes);
// The writes of a batch, the file rewritten once for all (scfg_write_all_telling).
void write_items(const write_request *requests, uint32_t count, write_outcome *outcomes);
[[nodiscard]] write_outcome tlv_set_item(const ax_device_config_tlv_t *tlv);

// The exit status of a write: exit_for its status, or exit_kept_in_memory after
// one line that says why (whatever the voice: the value is gone at exit) when the
// value was stored but the file was not rewritten.
int write_exit(const write_outcome &outcome);

// The operation's status on a line of standard output, as the write commands print
// it; nothing for a value stored but not saved, whose status 0 would say success.
void print_write_status(const write_outcome &outcome);

// The exit status of a run of writes so far, and of one more: a refused write
// (exit_failed) outweighs one that was not saved, which outweighs success.
int combined_exit(int so_far, int next);
