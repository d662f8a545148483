// SPDX-License-Identifier: GPL-2.0-only
// Reading and writing items by key through the exported operations.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "tool/command.h"
#include "core/file/item_line.h"
#include "tool/text/hex.h"
#include "tool/text/item_globs.h"
#include "tool/text/item_words.h"
#include "tool/text/json.h"
#include "tool/text/numbers.h"
#include "tool/text/quoted_value.h"
#include "core/registry/cfg_item.h"
#include "tool/lint/value_review.h"
#include "tool/text/voice.h"
#include "tool/text/write_report.h"

namespace {

// Runs the read, write and get commands. Each command function ties its options to a shared
// argument object and returns callbacks that hold the same object, so the words parsed later reach
// the run function. The options' validators have accepted the numbers and the hexadecimal before a
// callback runs, which is why parse results are dereferenced untested. Results go to standard
// output as a status code or values, explanations go through voice, and the return value is the
// exit status.
constexpr const char *key_help = "the item: its name, CFG_ID_ and its name, or its decimal id";

// LEN stays text, so that an empty string means it was not given, which a number such as 0 could
// not tell.
struct read_args {
    std::string key;
    std::string len;
};

// Why a read or write of `key` with `len` failed: no such item, or too short a LEN.
void explain_length_or_key(const std::string &key, const cfg_item *item, int32_t len)
{
    // A negative LEN turns into a huge unsigned number (-1 becomes 4294967295) and so is never
    // called too short. A failure with any other cause gets no words, just the status already
    // printed.
    if (!item)
        voice::explain(no_item_words(key));
    else if (len == 0 || static_cast<uint32_t>(len) < item->length)
        voice::explain(too_short_words(*item, "LEN " + std::to_string(len)));
}

int run_read(const read_args &args)
{
    const int32_t len = args.len.empty() ? 64 : *parse_decimal_int32(args.len);
    // Room for every item, whatever LEN says.
    uint8_t area[SCFG_MAX_ITEM_LEN] = {};
    const uint32_t status = ax_scfg_read(0, args.key.c_str(), len, area);
    const cfg_item *item = lookup_config_item_by_id(args.key.c_str());
    if (status != SCFG_OK) {
        std::printf("%u\n", status);
        explain_length_or_key(args.key, item, len);
        return exit_for(status);
    }
    // The item's own length decides how many bytes are shown, not LEN: a 2-byte item read with the
    // default 64 prints four digits, as in 0 0107.
    std::printf("0 %s\n", format_hex(area, item->length).c_str());
    return exit_ok;
}

struct write_args {
    std::string key;
    std::string hex;
    std::string len;
};

int run_write(const write_args &args)
{
    const std::vector<uint8_t> bytes = *parse_hex(args.hex);
    // Without LEN the byte count of HEX stands in: 07 is a write with length 1. The area below is
    // sized apart from this number, so a large or negative LEN does not change it.
    const int32_t len =
        args.len.empty() ? static_cast<int32_t>(bytes.size()) : *parse_decimal_int32(args.len);
    // A write takes the item's length from the area whatever LEN says: the bytes
    // given, then zeros, so that a short HEX is never read past.
    std::vector<uint8_t> area(std::max<size_t>(bytes.size(), SCFG_MAX_ITEM_LEN));
    std::copy(bytes.begin(), bytes.end(), area.begin());
    const write_outcome written = write_item(args.key.c_str(), len, area.data());
    const uint32_t status = written.status;
    print_write_status(written);
    // SCFG_OK is taken to mean that the key names an item, so the lookup is dereferenced without a
    // test.
    if (status == SCFG_OK)
        warn_after_write(*lookup_config_item_by_id(args.key.c_str()));
    else
        explain_refused_write(args.key, len,
                              args.len.empty() ? "HEX of " + std::to_string(bytes.size()) +
                                                     " byte" + (bytes.size() == 1 ? "" : "s")
                                               : "LEN " + args.len,
                              area.data());
    // The whole outcome decides the exit status, not the status code alone: a value can be stored
    // while the file was not rewritten, which is exit_kept_in_memory.
    return write_exit(written);
}

// Compares HEX with the item whether or not LEN was given: for a 1-byte item, 0708 is two bytes
// and is refused before anything is written.
std::string check_write_input(const write_args &args)
{
    return hex_fits_item(parse_hex(args.hex)->size(), lookup_config_item_by_id(args.key.c_str()));
}

std::string check_write_args(const write_args &args)
{
    // Without LEN the write's length is HEX's own byte count, so there is no second number to
    // disagree with it.
    if (args.len.empty())
        return {};
    return hex_covers_len(parse_hex(args.hex)->size(), *parse_decimal_int32(args.len),
                          lookup_config_item_by_id(args.key.c_str()));
}

} // namespace

// The tests run in this order because the later ones read the item. The text test looks at
// item->length bytes, so the caller's area must hold that many even when fewer were given;
// run_write passes one of at least SCFG_MAX_ITEM_LEN. A refusal that fits none of the cases is
// left without words.
void explain_refused_write(const std::string &key, int32_t len, const std::string &given,
                           const uint8_t *bytes)
{
    const cfg_item *item = lookup_config_item_by_id(key.c_str());
    if (!item)
        voice::explain(no_item_words(key));
    else if (len == 0 || static_cast<uint32_t>(len) < item->length)
        voice::explain(too_short_words(*item, given));
    else if (item->parser == parse_string && !string_value_is_writable(bytes, item->length))
        voice::explain(unwritable_text_words(*item));
}

namespace {

struct get_args {
    std::vector<std::string> keys;
    bool json = false;
};

// One key: its value alone.  Several: NAME=value lines (or one JSON object), and a
// key that names no item gets its words and makes the status 1 while the rest are
// still printed.
bool has_blank_at_an_end(const std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty test comes first, since front() and back() are undefined on an empty string.
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// Collects all the results first and prints them once at the end, in one of three forms. A key
// that fails sets the status and is passed over, so one bad key costs neither the others nor valid
// JSON.
int run_get(const get_args &args)
{
    int code = exit_ok;
    bool globbed = false;
    // This list and the JSON one are filled together: an item adds an entry to both or to neither.
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::pair<std::string, std::string>> json; // name, its JSON value
    std::vector<std::string> unmatched;
    const std::vector<key_asked> names = expand_item_globs(args.keys, &globbed, &unmatched);
    for (const std::string &words : unmatched) {
        voice::say(words);
        code = exit_failed;
    }
    for (const auto &[key, by_glob] : names) {
        // A fresh zeroed area for each key, so that no bytes of the item before can show up in
        // this one.
        uint8_t area[SCFG_MAX_ITEM_LEN] = {};
        const uint32_t status = ax_scfg_read(0, key.c_str(), sizeof(area), area);
        const cfg_item *item = lookup_config_item_by_id(key.c_str());
        if (status != SCFG_OK || !item) {
            // With -v, the words stay as they always were.
            voice::say(voice::verbose() ? "no item is named '" + key + "'" : no_item_words(key));
            code = exit_failed;
            continue;
        }
        // A secret shows only to a key that names it: a glob lists values.
        if (by_glob && scfg_item_is_secret(item)) {
            found.emplace_back(item->name, "<hidden>");
            // The quotes are part of the text because the JSON list holds finished values, which
            // are printed below without further escaping.
            json.emplace_back(item->name, "\"<hidden>\"");
            continue;
        }
        // A temporary item with the same name, parser and length but with the area as its value,
        // so that the text is made from the bytes just read.
        const cfg_item shown{item->name, area, item->parser, item->length};
        char text[scfg_scratch_size];
        if (!cfg_item_sprintf(text, sizeof(text), &shown)) {
            code = exit_failed;
            continue;
        }
        // A NAME=value line would lose a text's blanks at either end to set -s, which
        // trims its lines: such a text stands between double quotes, as in a file.
        const bool lined = args.keys.size() > 1 || globbed;
        // A text with a blank at its end, such as "wan0 ", is marked for quoting in a NAME=value
        // line but not when its key was asked for alone, where the output is the value itself.
        found.emplace_back(item->name,
                           quoted_value(text, item->parser == parse_string && lined &&
                                                  has_blank_at_an_end(text)));
        // A text that is not UTF-8: its string and, beside it, its bytes.
        const std::string beside = json_bytes_beside(*item, area);
        json.emplace_back(item->name, beside.empty() ? json_value(*item, area)
                                                     : "{\"value\": " + json_value(*item, area) +
                                                           beside + "}");
    }
    // The separator goes before every entry but the first, so an empty list still prints a whole
    // object, {}.
    if (args.json) {
        std::printf("{");
        for (size_t i = 0; i < json.size(); ++i)
            std::printf("%s%s: %s", i ? ", " : "", json_string(json[i].first).c_str(),
                        json[i].second.c_str());
        std::printf("}\n");
    } else if (args.keys.size() == 1 && !globbed) {
        // A key that failed left the list empty, and nothing is printed. A glob does not come here
        // even when it matches one item, since the user then needs the name beside the value.
        for (const auto &[name, text] : found)
            std::printf("%s\n", text.c_str());
    } else
        for (const auto &[name, text] : found)
            std::printf("%s=%s\n", name.c_str(), text.c_str());
    return code;
}

} // namespace

command_parts read_command(CLI::App &app)
{
    // The options keep references to these fields and the parser fills them after this function
    // has returned, so the object cannot be a local. The callback's copy of the pointer keeps it
    // alive.
    auto read = std::make_shared<read_args>();
    app.add_option("KEY", read->key, key_help)->required();
    app.add_option("LEN", read->len,
                   "the area's size given to the read, a signed 32-bit decimal (default 64)")
        ->check(decimal_int32);
    return {"Reads an item with ax_scfg_read(0, KEY, LEN, area): prints the status code and, "
            "when it is 0, a blank and the item's bytes in lower-case hexadecimal, every byte "
            "exactly as stored.",
            "vuzarad scfg_file=board.txt read API_VERSION   prints: 0 0107",
            [read] { return run_read(*read); }};
}

command_parts get_command(CLI::App &app)
{
    auto get = std::make_shared<get_args>();
    // The target is a vector, so the option takes one or more words.
    app.add_option("KEY", get->keys, key_help)->required();
    app.add_flag("--json", get->json,
                 "one JSON object of names and values for scripts: numbers as numbers, arrays "
                 "as arrays of numbers, MAC addresses and texts as strings (a text that is not "
                 "UTF-8 as {\"value\": ..., \"bytes\": \"<hex>\"}, for write); set takes "
                 "the values back through jq -r 'to_entries[] | \"\\(.key)=\\\"\\(.value | "
                 "if type == \"array\" then join(\",\") else tostring end | gsub(\"\\\\\\\\\"; "
                 "\"\\\\\\\\\"))\\\"\"' | "
                 "vuzarad set -s -");
    // The three empty braces fill check_arguments, check_input and own_files, so that the last
    // text lands in when_required. A member added to command_parts before it would shift these
    // places.
    return {"Prints an item's value as text, in the form of its type "
            "(0x07, 0x00002004, {0x1,0x7}, 00:1a:7e:00:00:01, eth0). A KEY may be a "
            "glob of names ('PON_*', as the shell matches file names; quote it). With "
            "several keys or a glob, a NAME=value line for each; with --json one object of names and "
            "values. A text that holds a control byte or a double quote shows between "
            "double quotes, escaped: a control byte as \\x1b, a line feed as \\n, a "
            "double quote as \\x22 and a backslash as \\\\ (so too in a NAME=value line "
            "that quotes a text for its blanks at an end), so that a value is one line "
            "and never reaches the terminal as a command; --json gives the exact bytes. "
            "set takes back every value get "
            "prints: set KEY \"$(vuzarad get KEY)\", and the NAME=value lines with "
            "set -s FILE. A secret that a glob matches shows as <hidden> (which set "
            "passes by); name it to see it.",
            "vuzarad scfg_file=board.txt get CFG_ID_ETH_INTF0_NAME   prints: wan0",
            [get] { return run_get(*get); }, {}, {}, {},
            "get prints the items named; every item: vuzarad dump, or vuzarad get '*'"};
}

command_parts write_command(CLI::App &app)
{
    auto write = std::make_shared<write_args>();
    app.add_option("KEY", write->key, key_help)->required();
    app.add_option("HEX", write->hex,
                   "the bytes as hexadecimal pairs in either case, possibly empty (\"\")")
        ->required()
        ->check(hex_pairs);
    // Not required; the validator sees LEN when it is given, and the empty default never reaches
    // the number parser.
    app.add_option("LEN", write->len,
                   "the length given to the write, a signed 32-bit decimal (default: the "
                   "number of bytes in HEX)")
        ->check(decimal_int32);
    command_parts parts{
        "Writes an item with ax_scfg_write(0, KEY, LEN, bytes) and prints the status code. "
        "The value is stored, and the item's line in the file that scfg_file names is rewritten.",
        "vuzarad scfg_file=board.txt debug_level=1 write DATAPATH_MODE 07   prints: 0",
        [write] { return run_write(*write); }};
    // The two checks differ in the status they lead to: a HEX shorter than LEN reads is a usage
    // error, while a HEX longer than the item is wrong input with status 1.
    parts.check_arguments = [write] { return check_write_args(*write); };
    parts.check_input = [write] { return check_write_input(*write); };
    return parts;
}
