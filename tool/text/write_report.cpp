// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/write_report.h"

#include <cstring>
#include <string>

#include "core/access/module_globals.h"
#include "tool/command.h"
#include "host/file_errors.h"
#include "tool/text/voice.h"

write_outcome write_item(const char *key, int32_t len, const void *bytes)
{
    host_file_errors::clear();
    return scfg_write_telling(key, len, bytes);
}

write_outcome tlv_set_item(const ax_device_config_tlv_t *tlv)
{
    host_file_errors::clear();
    return tlv_set_telling(tlv);
}

int write_exit(const write_outcome &outcome)
{
    if (outcome.status != SCFG_OK || !outcome.kept_in_memory)
        return exit_for(outcome.status);
    std::string reason = outcome.kept_in_memory;
    if (outcome.about_file)
        reason = std::string(scfg_file) + " " + reason;
    if (const int error = host_file_errors::latest(); error != 0)
        reason += std::string(": ") + std::strerror(error);
    voice::say(std::string("CFG_ID_") + outcome.item->name + " was not saved to the file (" +
               reason + ")");
    return exit_kept_in_memory;
}
