// SPDX-License-Identifier: GPL-2.0-only
// A write of an arbitrary item and value over an arbitrary configuration file.
// Afterwards every line of the old file other than the item's line is still there
// byte for byte: the file holds the old content when it holds a line the grammar
// refuses before the item's line (or the value is a STRING the file cannot hold),
// the item's new line in place of the text up to its ';' of the line that start-up
// applies last for the item, in whatever name form, or the new line
// appended.  The next start-up gives the written value for the item, unless a later
// line sets it again (the last line wins), and the old values for all others.
// Nothing leaks and no temporary file is left (the writers' lock file stays).  The
// board has no device tree here: its overrides would win over any file value.
//
// Input: a flags byte (bits 0-1 the key form: prefixed name, bare name, item id or
// TLV record; bit 2 a length above the item's; bit 3 the "update" trace on); two
// bytes of item id (little-endian, modulo the item count); 64 bytes from which the
// value takes the item's length; then the configuration file's bytes.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "core/file/item_line.h"
#include "core/file/line_grammar.h"
#include "fuzz_support.h"
#include "host/faults.h"
#include "vuzarad/scfg.h"

namespace {

using fuzz_support::line_span;
using fuzz_support::take_log;

constexpr size_t header_size = 1 + 2 + scfg_max_item_length;

fuzz_support::scratch_folder folder;

enum class scan_result { found, not_found, refused };

struct scan {
    scan_result result = scan_result::not_found;
    line_span line{}; // the item's line, when found
};

bool names_item(const char *name, const cfg_item &item)
{
    return std::string(name) == std::string(scfg_id_prefix) + item.name;
}

// The last line that start-up applies to the item, whatever name form it uses (the
// prefixed name, the bare name, the number), before the first line the grammar
// refuses (where start-up stops); refused when that line comes first.
scan find_item_line(const std::string &content, const cfg_item &item)
{
    scan found;
    for (const line_span &span : fuzz_support::lines_of(content)) {
        auto line = fuzz_support::text_copy(content.data() + span.start, span.end - span.start);
        cfg_pair pair;
        const int result = parse_cfg_line(line.get(), &pair);
        if (result == cfg_line_error)
            return found.result == scan_result::found ? found : scan{scan_result::refused, {}};
        if (result == cfg_line_pair && lookup_config_item_by_id(pair.name) == &item)
            found = {scan_result::found, span};
    }
    return found;
}

// The old bytes that a write keeps around its new line, by the rule: before the item's
// line and after the ';' of its statement when the line was found; the whole old
// content, and a line break (CR LF when the first line break is one) when its last
// line has none, when it is appended.
struct kept_bytes {
    std::string before;
    std::string after;
};

kept_bytes kept_around(const std::string &old, const scan &found)
{
    if (found.result == scan_result::found) {
        const size_t semicolon = old.find(';', found.line.start);
        FUZZ_CHECK(semicolon < found.line.end);
        return {old.substr(0, found.line.start), old.substr(semicolon + 1)};
    }
    std::string before = old;
    const size_t feed = old.find('\n');
    const bool crlf = feed != std::string::npos && feed > 0 && old[feed - 1] == '\r';
    if (!old.empty() && old.back() != '\n' && old.back() != '\0')
        before += crlf ? "\r\n" : "\n";
    return {before, crlf ? "\r\n" : ""};
}

// The new line between the kept bytes, checked by what it must be rather than by
// composing it again: one line (a line feed only at the end of an appended one) that
// opens with the type's keyword, names the item by its prefixed name and holds a
// value that the item's parser reads back to `expected`.
void check_new_line(const std::string &line, bool appended, const cfg_item &item,
                    const std::string &expected)
{
    // An appended line in a CR LF file has its CR LF among the kept bytes.
    const bool feed = !line.empty() && line.back() == '\n';
    const std::string statement = appended && feed ? line.substr(0, line.size() - 1) : line;
    FUZZ_CHECK(statement.find_first_of(std::string("\n\0", 2)) == std::string::npos);
    FUZZ_CHECK(!statement.empty() && statement.back() == ';');
    FUZZ_CHECK(statement.rfind(std::string(lookup_parser_name(item.parser)) + " ", 0) == 0);
    auto text = fuzz_support::text_copy(statement.data(), statement.size());
    cfg_pair pair;
    FUZZ_CHECK(parse_cfg_line(text.get(), &pair) == cfg_line_pair);
    FUZZ_CHECK(names_item(pair.name, item));
    uint8_t scratch[scfg_scratch_size] = {};
    FUZZ_CHECK(item.parser(pair.value, scratch) == 0);
    FUZZ_CHECK(std::string(reinterpret_cast<const char *>(scratch), item.length) == expected);
}

// What the next start-up gives the item: the written value, or what a later line
// sets (up to a refused line, where loading stops).
std::string expected_item_value(const std::string &content, size_t from, const cfg_item &item,
                                std::string value)
{
    for (const line_span &span : fuzz_support::lines_of(content)) {
        if (span.start <= from)
            continue;
        auto line = fuzz_support::text_copy(content.data() + span.start, span.end - span.start);
        cfg_pair pair;
        const int result = parse_cfg_line(line.get(), &pair);
        if (result == cfg_line_error)
            break;
        if (result != cfg_line_pair || lookup_config_item_by_id(pair.name) != &item)
            continue;
        uint8_t scratch[scfg_scratch_size] = {};
        if (item.parser(pair.value, scratch) == 0)
            value.assign(reinterpret_cast<const char *>(scratch), item.length);
    }
    return value;
}

// A STRING reads back up to its first NUL; every other value exactly.
std::string as_read_back(const cfg_item &item, const uint8_t *value)
{
    std::string bytes(reinterpret_cast<const char *>(value), item.length);
    if (item.parser == parse_string) {
        const size_t nul = bytes.find('\0');
        if (nul != std::string::npos)
            bytes.replace(nul, std::string::npos, item.length - nul, '\0');
    }
    return bytes;
}

uint32_t write_item(uint8_t flags, const cfg_item &item, const uint8_t *value)
{
    // The caller's bytes in a block of exactly the item's length: a write that took
    // more would be seen.
    const uint32_t len = item.length + (flags & 4 ? 1000 : 0);
    const std::string id = std::to_string(scfg_item_id(&item));
    const std::string prefixed = std::string(scfg_id_prefix) + item.name;
    switch (flags & 3) {
    case 0: {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[item.length]);
        std::memcpy(buf.get(), value, item.length);
        return scfg_write(0, prefixed.c_str(), static_cast<int32_t>(len), buf.get());
    }
    case 1: {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[item.length]);
        std::memcpy(buf.get(), value, item.length);
        return ax_scfg_write(0x5678, item.name, static_cast<int32_t>(len), buf.get());
    }
    case 2: {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[item.length]);
        std::memcpy(buf.get(), value, item.length);
        return scfg_write(0, id.c_str(), static_cast<int32_t>(len), buf.get());
    }
    default: {
        const size_t record_size = sizeof(ax_device_config_tlv) + item.length;
        std::unique_ptr<uint8_t[]> block(new uint8_t[record_size]);
        auto *record = reinterpret_cast<ax_device_config_tlv *>(block.get());
        record->type = scfg_item_id(&item);
        record->len = len;
        std::memcpy(record->value, value, item.length);
        return ax_device_config_tlv_set(0, record);
    }
    }
}

std::string item_bytes(const std::string &pool, const cfg_item &item)
{
    return pool.substr(static_cast<size_t>(item.value - scfg_values_mem.bytes), item.length);
}

// The pool without the item's bytes.
std::string others(const std::string &pool, const cfg_item &item)
{
    std::string rest = pool;
    rest.erase(static_cast<size_t>(item.value - scfg_values_mem.bytes), item.length);
    return rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < header_size)
        return 0;
    const uint8_t flags = data[0];
    const cfg_item &item = ax_cfg_id[(data[1] | data[2] << 8) % scfg_item_count];
    const uint8_t *value = data + 3;
    const std::string old(reinterpret_cast<const char *>(data + header_size), size - header_size);
    const int debug = flags & 8 ? scfg_debug_update : 0;

    const std::string config = folder.file("scfg.txt");
    fuzz_support::write_file(config, old);
    const long live = host_faults::live_allocations();

    fuzz_support::unload(config, debug);
    FUZZ_CHECK(scfg_init() == 0);
    take_log();
    const std::string old_pool = fuzz_support::pool();

    const bool writable =
        item.parser != parse_string || string_value_is_writable(value, item.length);
    const scan found = find_item_line(old, item);
    take_log(); // the model's own grammar warnings

    const uint32_t status = write_item(flags, item, value);
    const std::vector<std::string> write_log = take_log();
    FUZZ_CHECK(status == (writable ? SCFG_OK : SCFG_PARAM));
    const std::string pool_after = fuzz_support::pool();
    FUZZ_CHECK(others(pool_after, item) == others(old_pool, item));
    FUZZ_CHECK(item_bytes(pool_after, item) ==
               (writable ? std::string(reinterpret_cast<const char *>(value), item.length)
                         : item_bytes(old_pool, item)));
    // The file and the writers' lock file beside it, nothing else.
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        FUZZ_CHECK(entry.path().filename() == "scfg.txt" ||
                   entry.path().filename() == "scfg.txt.lock");

    const std::string now = fuzz_support::read_file(config);
    const bool unchanged = !writable || found.result == scan_result::refused;
    std::string written_value = item_bytes(old_pool, item);
    size_t line_start = 0;
    if (unchanged) {
        FUZZ_CHECK(now == old);
        FUZZ_CHECK(writable || write_log.empty());
        // A refused line is reported by the grammar, then the store keeps the file.
        if (writable)
            FUZZ_CHECK(!write_log.empty() &&
                       write_log.back() == "<4>ax-scfg: " + config +
                                               " holds a line that cannot be parsed; CFG_ID_" +
                                               item.name + " is kept in memory only");
    } else {
        // Every old byte outside the item's statement stays where it was.
        const kept_bytes kept = kept_around(old, found);
        FUZZ_CHECK(now.size() > kept.before.size() + kept.after.size());
        FUZZ_CHECK(now.compare(0, kept.before.size(), kept.before) == 0);
        FUZZ_CHECK(now.compare(now.size() - kept.after.size(), kept.after.size(), kept.after) == 0);
        written_value = as_read_back(item, value);
        check_new_line(
            now.substr(kept.before.size(), now.size() - kept.before.size() - kept.after.size()),
            found.result != scan_result::found, item, written_value);
        // Only the warning that other lines set the item too.
        for (const std::string &record : write_log)
            FUZZ_CHECK((record.rfind("<4>", 0) != 0 ||
                        record.find(" lines; the write replaced line ") != std::string::npos) &&
                       record.rfind("<3>", 0) != 0);
        line_start = kept.before.size();
    }

    // The next start-up.
    scfg_exit();
    fuzz_support::unload(config, 0);
    FUZZ_CHECK(scfg_init() == 0);
    take_log();
    const std::string next_pool = fuzz_support::pool();
    if (unchanged) {
        FUZZ_CHECK(next_pool == old_pool);
    } else {
        FUZZ_CHECK(others(next_pool, item) == others(old_pool, item));
        FUZZ_CHECK(item_bytes(next_pool, item) ==
                   expected_item_value(now, line_start, item, written_value));
    }
    take_log();
    scfg_exit();
    take_log();
    FUZZ_CHECK(host_faults::live_allocations() == live);
    std::remove(config.c_str());
    return 0;
}
