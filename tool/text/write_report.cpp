// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/write_report.h"

#include <cstdio>
#include <string>

#include "core/access/module_globals.h"
#include "host/write_words.h"
#include "tool/command.h"
#include "tool/text/voice.h"

write_outcome write_item(const char *key, int32_t len, const void *bytes)
{
    return scfg_write_telling(key, len, bytes, "ax_scfg_write");
}

void write_items(const write_request *requests, uint32_t count, write_outcome *outcomes)
{
    scfg_write_all_telling(requests, count, outcomes, "ax_scfg_write");
}

write_outcome tlv_set_item(const ax_device_config_tlv_t *tlv)
{
    return tlv_set_telling(tlv);
}

int write_exit(const write_outcome &outcome)
{
    if (outcome.status != SCFG_OK || outcome.file.ok())
        return exit_for(outcome.status);
    voice::say(not_saved_words(outcome));
    return exit_kept_in_memory;
}

void print_write_status(const write_outcome &outcome)
{
    if (outcome.status == SCFG_OK && !outcome.file.ok())
        return;
    std::printf("%u\n", outcome.status);
}

int combined_exit(int so_far, int next)
{
    if (so_far == exit_failed || next == exit_ok)
        return so_far;
    return next;
}
