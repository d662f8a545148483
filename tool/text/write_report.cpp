// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/write_report.h"

#include <cstdio>
#include <string>

#include "core/access/module_globals.h"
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

std::string file_failure_words(const std::string &path, const char *words, file_status reason)
{
    std::string text = path.empty() ? words : path + " " + words;
    // The reason the module's warning gives too, from the same table.
    char spare[20];
    if (const char *system = file_error_text(reason, spare))
        text += std::string(": ") + system;
    return text;
}

int write_exit(const write_outcome &outcome)
{
    if (outcome.status != SCFG_OK || outcome.file.ok())
        return exit_for(outcome.status);
    const std::string reason =
        outcome.about_file ? file_failure_words(scfg_file, outcome.file.words(), outcome.file.reason())
                           : file_failure_words("", outcome.file.words(), outcome.file.reason());
    voice::say(std::string("CFG_ID_") + outcome.item->name + " was not saved to the file (" +
               reason + ")");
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
