// SPDX-License-Identifier: GPL-2.0-only
#include "tool/command.h"

#include <sys/stat.h>

#include <cstdio>

#include "tool/text/hex.h"
#include "tool/lint/lint.h"
#include "tool/text/numbers.h"
#include "tool/text/voice.h"

// Holds the run's settings and what a writing command needs around its write: checks of the words
// given before it, and warnings after it. The validators and the two hex_ functions share one
// convention: an empty string accepts, other text is the reason shown to the user. The warnings
// read the settings, the device tree and the file's mode, and they change neither the store nor
// the exit status.
tool_settings settings;

void warn_device_tree_override(const cfg_item &item)
{
    if (settings.dtb.empty() || voice::verbose())
        return;
    tree_review tree;
    {
        // The inner block ends quiet before the explain below, so that the muting covers the
        // review alone.
        const voice::muted quiet;
        tree = review_device_tree();
    }
    const auto found = tree.override.find(scfg_item_id(&item));
    if (found != tree.override.end())
        voice::explain(std::string(item.name) + " is set by the device tree too (property " +
                       found->second + " of " + settings.dtb +
                       "): the next start-up takes the device tree's value over the file's");
}

void warn_after_write(const cfg_item &item)
{
    warn_device_tree_override(item);
    struct stat info {};
    // 0044 is the read bits of group and others: mode 0640 leaves 0040 and warns, 0600 leaves 0
    // and does not. A file that stat cannot reach gives no warning.
    if (!scfg_item_is_secret(&item) || stat(settings.scfg_read_path.c_str(), &info) != 0 ||
        (info.st_mode & 0044) == 0)
        return;
    char mode[16];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
    voice::explain("warning: " + std::string(item.name) + " is a secret, and " +
                   voice::shown_name(settings.scfg_file) + " lets others read it (mode " + mode +
                   "): chmod go-r " + voice::shown_name(settings.scfg_file));
}

const CLI::Validator hex_pairs(
    [](std::string &text) -> std::string {
        return parse_hex(text) ? "" : "'" + text + "' is not pairs of hexadecimal digits";
    },
    "HEX");

const CLI::Validator decimal_int32(
    [](std::string &text) -> std::string {
        return parse_decimal_int32(text) ? "" : "'" + text + "' is not a signed 32-bit decimal";
    },
    "INT32");

const CLI::Validator decimal_uint32(
    [](std::string &text) -> std::string {
        return parse_decimal_uint32(text) ? "" : "'" + text + "' is not an unsigned 32-bit decimal";
    },
    "UINT32");

std::string hex_covers_len(size_t given, int32_t len, const cfg_item *item)
{
    // The sign is tested before the cast, since -1 as uint32_t would be 4294967295.
    if (len >= 0 && item && static_cast<uint32_t>(len) < item->length)
        return {};
    // For a 4-byte item, LEN -1 reads 4 bytes and LEN 8 reads 8, so 6 bytes of HEX pass the first
    // and fail the second. A negative LEN with an unknown key reads 0, which any HEX covers.
    const size_t read = len >= 0 ? static_cast<size_t>(len) : item ? item->length : 0;
    if (given >= read)
        return {};
    const std::string what =
        len >= 0 ? "LEN " + std::to_string(len) + " says " + std::to_string(read) + " bytes"
                 : "the write reads " + std::string(item->name) + "'s " + std::to_string(read) +
                       " bytes";
    return what + ", but HEX gives " + std::to_string(given);
}

std::string hex_fits_item(size_t given, const cfg_item *item)
{
    // A key that names no item passes here, which leaves its refusal to the write.
    if (!item || given <= item->length)
        return {};
    return std::string(item->name) + " is " + std::to_string(item->length) + " byte" +
           (item->length == 1 ? "" : "s") + ", but HEX gives " + std::to_string(given) +
           ": the bytes past the item would be dropped; nothing was written";
}
