// SPDX-License-Identifier: GPL-2.0-only
// Reading and writing items by number, in type-length-value records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tool/command.h"
#include "tool/text/hex.h"
#include "tool/text/item_words.h"
#include "tool/text/numbers.h"
#include "core/registry/cfg_item.h"
#include "tool/text/voice.h"
#include "tool/text/write_report.h"

namespace {

// A record with room for `value_room` value bytes, all zero.
class tlv_record {
public:
    // Rounds the bytes up to whole 32-bit words: 13 bytes in all give (13 + 3) / 4 = 4 words, or
    // 16 bytes. The vector sets them to zero.
    explicit tlv_record(size_t value_room)
        : storage_((sizeof(ax_device_config_tlv_t) + value_room + sizeof(uint32_t) - 1) /
                   sizeof(uint32_t))
    {
    }
    // The pointer leads into storage_, so it must not outlive the record.
    ax_device_config_tlv_t *get()
    {
        return reinterpret_cast<ax_device_config_tlv_t *>(storage_.data());
    }

private:
    std::vector<uint32_t> storage_; // word-aligned for the header's fields
};

// The type is parsed without a test of the result, because the option's decimal_uint32 check has
// already turned away other text. The record has room for the longest item, whichever one is asked
// for.
int run_tlv_get(const std::string &type)
{
    tlv_record record(SCFG_MAX_ITEM_LEN);
    ax_device_config_tlv_t *tlv = record.get();
    tlv->type = *parse_decimal_uint32(type);
    const uint32_t status = ax_device_config_tlv_get(0, tlv);
    if (status != SCFG_OK) {
        std::printf("%u\n", status);
        // Only an id past the table gets words; for other failures the status number stands alone.
        if (tlv->type >= scfg_item_count)
            voice::explain(no_item_words(type));
        return exit_for(status);
    }
    // An item of two bytes, 01 and 07, prints as "0 2 0107".
    std::printf("0 %u %s\n", tlv->len, format_hex(tlv->value, tlv->len).c_str());
    return exit_ok;
}

// Kept as the texts given. The checks and the run each parse them again, relying on the option
// checks for their form.
struct tlv_set_args {
    std::string type;
    std::string len;
    std::string hex;
};

int run_tlv_set(const tlv_set_args &args)
{
    const std::vector<uint8_t> bytes = *parse_hex(args.hex);
    // As for write: the bytes given, then zeros up to the longest item.
    tlv_record record(std::max<size_t>(bytes.size(), SCFG_MAX_ITEM_LEN));
    ax_device_config_tlv_t *tlv = record.get();
    tlv->type = *parse_decimal_uint32(args.type);
    tlv->len = *parse_decimal_uint32(args.len);
    if (!bytes.empty())
        std::memcpy(tlv->value, bytes.data(), bytes.size());
    const write_outcome written = tlv_set_item(tlv);
    const uint32_t status = written.status;
    print_write_status(written);
    if (status == SCFG_OK)
        warn_after_write(ax_cfg_id[tlv->type]);
    else
        explain_refused_write(args.type, static_cast<int32_t>(tlv->len), "LEN " + args.len,
                              tlv->value);
    return write_exit(written);
}

// Compares the count of HEX bytes with LEN read as signed, so 4294967295 arrives as -1. An id past
// the table is passed on as a null item instead of being looked up.
std::string check_tlv_set_args(const tlv_set_args &args)
{
    const uint32_t type = *parse_decimal_uint32(args.type);
    // The write takes the record's len as its signed length.
    return hex_covers_len(parse_hex(args.hex)->size(),
                          static_cast<int32_t>(*parse_decimal_uint32(args.len)),
                          type < scfg_item_count ? &ax_cfg_id[type] : nullptr);
}

} // namespace

command_parts tlv_get_command(CLI::App &app)
{
    auto type = std::make_shared<std::string>();
    app.add_option("TYPE", *type, "the item id, an unsigned 32-bit decimal")
        ->required()
        ->check(decimal_uint32);
    return {"Reads item TYPE with ax_device_config_tlv_get: prints the status code and, when it "
            "is 0, a blank, the record's len in decimal, a blank and the value bytes in "
            "hexadecimal.",
            "vuzarad tlv-get 0   prints: 0 2 0107", [type] { return run_tlv_get(*type); }};
}

command_parts tlv_set_command(CLI::App &app)
{
    auto set = std::make_shared<tlv_set_args>();
    app.add_option("TYPE", set->type, "the item id, an unsigned 32-bit decimal")
        ->required()
        ->check(decimal_uint32);
    app.add_option("LEN", set->len, "the record's len, an unsigned 32-bit decimal")
        ->required()
        ->check(decimal_uint32);
    app.add_option("HEX", set->hex,
                   "the value bytes as hexadecimal pairs in either case, possibly empty (\"\")")
        ->required()
        ->check(hex_pairs);
    command_parts parts{"Writes item TYPE with ax_device_config_tlv_set and a record of len LEN "
                        "and the value bytes HEX; prints the status code.",
                        "vuzarad scfg_file=board.txt tlv-set 4 1 07   prints: 0",
                        [set] { return run_tlv_set(*set); }};
    parts.check_arguments = [set] { return check_tlv_set_args(*set); };
    parts.check_input = [set] {
        const uint32_t type = *parse_decimal_uint32(set->type);
        return hex_fits_item(parse_hex(set->hex)->size(),
                             type < scfg_item_count ? &ax_cfg_id[type] : nullptr);
    };
    return parts;
}
