// SPDX-License-Identifier: GPL-2.0-only
// set and unset: items written by value text, and items taken out of the file.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/access/module_globals.h"
#include "core/access/update.h"
#include "core/seam/ax_osal.h"
#include "core/codec/codec.h"
#include "core/file/item_line.h"
#include "core/file/tool_only/item_removal.h"
#include "core/registry/cfg_item.h"
#include "host/write_words.h"
#include "tool/command.h"
#include "tool/input/secret_input.h"
#include "tool/input/set_pairs.h"
#include "tool/lint/value_review.h"
#include "tool/text/item_globs.h"
#include "tool/text/item_words.h"
#include "tool/text/voice.h"
#include "tool/text/write_report.h"

namespace {

constexpr const char *key_help = "the item: its name, CFG_ID_ and its name, or its decimal id";

struct set_args {
    std::vector<std::string> words; // KEY VALUE or KEY=VALUE, in turn
    std::string batch;              // -s FILE: more of them, a line each
    std::vector<set_pair> pairs;    // all of them, once the arguments are read
};

// A secret given as "-" is read from standard input; one given on the command line
// gets a word on where it can be seen.
std::string take_secret_values(std::vector<set_pair> &pairs, bool batch_on_stdin)
{
    bool stdin_taken = batch_on_stdin;
    for (set_pair &pair : pairs) {
        const cfg_item *item = lookup_config_item_by_id(pair.key.c_str());
        if (!item || !scfg_item_is_secret(item))
            continue;
        if (pair.value != "-") {
            if (pair.where.empty())
                voice::explain(std::string(item->name) +
                               " is a secret, and a value on the command line can be seen by "
                               "every user in the process list: set " + item->name +
                               " - reads it from standard input");
            continue;
        }
        if (stdin_taken)
            return pair.where + "standard input gives one value; nothing was written";
        stdin_taken = true;
        std::string why;
        pair.value = read_secret_value(item->name, &why);
        if (!why.empty())
            return pair.where + item->name + " not written: " + why;
    }
    return {};
}

// A secret that the tool showed as <hidden> (diff, get with a glob) is left as it
// is: the text stands for a value that was not shown.
void pass_hidden_secrets(std::vector<set_pair> &pairs)
{
    std::erase_if(pairs, [](const set_pair &pair) {
        const cfg_item *item = lookup_config_item_by_id(pair.key.c_str());
        if (!item || !scfg_item_is_secret(item) || parser_text(*item, pair) != "<hidden>")
            return false;
        voice::say(pair.where + item->name + " is <hidden>, a value that was not shown: " +
                   item->name + " is left as it is");
        return true;
    });
}

std::string check_set_args(set_args &args)
{
    args.pairs.clear();
    if (args.words.empty() && args.batch.empty())
        return "KEY VALUE is required (or -s FILE)";
    return read_set_words(args.words, args.pairs);
}

// A value that the write would store otherwise than it says (cut to the item's
// length, extra elements or groups dropped, a leading 0 read as octal), or a text
// that the file cannot hold, is refused before anything starts: the store takes
// the former without a word, and a write of the latter would leave the batch half
// done.
std::string check_set_input(set_args &args)
{
    if (!args.batch.empty())
        if (std::string refused = read_batch_file(args.batch, args.pairs); !refused.empty())
            return refused;
    if (std::string refused = take_secret_values(args.pairs, args.batch == "-"); !refused.empty())
        return refused;
    pass_hidden_secrets(args.pairs);
    const std::string none = args.pairs.size() > 1 ? "; nothing was written" : "";
    for (set_pair &pair : args.pairs) {
        const cfg_item *item = lookup_config_item_by_id(pair.key.c_str());
        if (!item)
            continue;
        pair.value = parser_text(*item, pair);
        pair.final_text = true;
        // A text ends at its first NUL: the bytes after a \x00 would be lost.
        if (pair.value.find('\0') != std::string::npos)
            return pair.where + item->name + " not written: \\x00 stands for a NUL byte, which " +
                   "ends a value" + none;
        uint8_t scratch[scfg_scratch_size];
        const cfg_item *found = nullptr;
        if (scfg_parse_value(pair.key.c_str(), pair.value.c_str(), &found, scratch) != SCFG_OK)
            continue;
        const std::vector<std::string> changes =
            value_changes(*item, {pair.value, pair.value, false, "a write"});
        if (!changes.empty())
            return pair.where + item->name + " not written: " + changes.front() + none;
        if (item->parser == parse_string && !string_value_is_writable(scratch, item->length))
            return pair.where + unwritable_text_words(*item);
    }
    return {};
}

// Every value is converted before the first is written, so that a refused one leaves
// the store and the file as they were; then all are written, the file rewritten once,
// and each status printed.
int run_set(const set_args &args)
{
    struct converted {
        const cfg_item *item = nullptr;
        uint8_t bytes[scfg_scratch_size];
    };
    const std::vector<set_pair> &pairs = args.pairs;
    std::vector<converted> values(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const set_pair &pair = pairs[i];
        const uint32_t status =
            scfg_parse_value(pair.key.c_str(), pair.value.c_str(), &values[i].item, values[i].bytes);
        if (status == SCFG_OK)
            continue;
        std::printf("%u\n", status);
        const std::string none = pairs.size() > 1 ? "; nothing was written" : "";
        if (status == SCFG_ERROR)
            voice::explain(pair.where + no_item_words(pair.key) + none);
        else if (status == SCFG_NO_MEMORY)
            voice::explain(pair.where + "no memory to convert the value of " + pair.key + none);
        else
        {
            const cfg_item &item = *lookup_config_item_by_id(pair.key.c_str());
            voice::explain(pair.where + refused_value_words(item, pair.value) +
                           octal_digit_note(item, pair.value) + none);
        }
        return exit_failed;
    }
    // All of them stored, then one rewrite of the file for all.
    std::vector<write_request> requests;
    for (size_t i = 0; i < pairs.size(); ++i)
        requests.push_back({pairs[i].key.c_str(), static_cast<int32_t>(values[i].item->length),
                            values[i].bytes});
    std::vector<write_outcome> outcomes(pairs.size());
    write_items(requests.data(), static_cast<uint32_t>(requests.size()), outcomes.data());
    int code = exit_ok;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const cfg_item &item = *values[i].item;
        const write_outcome &written = outcomes[i];
        print_write_status(written);
        if (written.status == SCFG_OK)
            warn_after_write(item);
        else
            explain_refused_write(pairs[i].key, static_cast<int32_t>(item.length), "",
                                  values[i].bytes);
        code = combined_exit(code, write_exit(written));
    }
    return code;
}

// Every key is checked before the file is touched; then one rewrite takes all their
// lines out.
int run_unset(const std::vector<std::string> &given)
{
    bool globbed = false;
    std::vector<std::string> unmatched;
    const std::vector<key_asked> keys = expand_item_globs(given, &globbed, &unmatched);
    const std::string none = keys.size() > 1 || globbed ? "; nothing was removed" : "";
    if (!unmatched.empty()) {
        voice::say(unmatched.front() + "; nothing was removed");
        return exit_failed;
    }
    std::vector<const cfg_item *> items;
    for (const auto &[key, by_glob] : keys) {
        const cfg_item *item = lookup_config_item_by_id(key.c_str());
        if (!item) {
            voice::say(no_item_words(key) + none);
            return exit_failed;
        }
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    }
    // As a write holds it around its rewrite.
    if (g_scfg_mutex)
        ax_mutex_lock(g_scfg_mutex);
    const file_outcome removed =
        remove_item_lines(scfg_file, items.data(), static_cast<uint32_t>(items.size()));
    if (g_scfg_mutex)
        ax_mutex_unlock(g_scfg_mutex);
    if (!removed.ok()) {
        voice::say(file_failure_words(voice::shown_name(settings.scfg_file), removed.words(),
                                      removed.reason()) +
                   "; no line was removed");
        return exit_failed;
    }
    for (const cfg_item *item : items)
        warn_device_tree_override(*item);
    return exit_ok;
}

} // namespace

command_parts set_command(CLI::App &app)
{
    auto set = std::make_shared<set_args>();
    app.add_option("-s", set->batch,
                   "a file of KEY=VALUE lines (or dump's lines) to set too; - for standard input")
        ->type_name("FILE");
    app.add_option("KEY VALUE", set->words,
                   "KEY VALUE or KEY=VALUE pairs; a value that starts with '-' needs \"--\" "
                   "before the words only when it is -h or --help: set KEY -- --help");
    command_parts parts{"Converts VALUE with the item's parser as a configuration value is converted "
        "(status 1: no such item, 5: the value is refused), then writes the item's bytes "
        "with ax_scfg_write; prints the status code. VALUE is the text the parser gets, as "
        "in a device-tree property (arrays as 1,2, texts as they are), or a value as the tool "
        "prints it: an array between braces ({0x1,0x7}, as get prints it), a value between "
        "double quotes (as a file line holds a text with blanks), in which \\\\, \\xNN and \\n "
        "stand for a backslash, the byte NN and a line feed, as get prints a text with "
        "control bytes (any other backslash stays as it is). KEY VALUE and KEY=VALUE are "
        "alike. A value that a write would store otherwise than it says (too long, extra "
        "elements or groups, a leading 0 read as octal), or a text that the configuration "
        "file cannot hold ('\"', '#', '[', ';' or a line feed), is refused (exit status 1). "
        "Further pairs, and those of -s FILE (a KEY=VALUE, KEY = VALUE or KEY VALUE line "
        "each, or a configuration-file line as dump and diff print it; # comments; - for "
        "standard input), are all converted and checked first: one refused value writes none, "
        "and a refusal names its FILE:LINE; then all are written, the file rewritten once for "
        "all of them, and each status printed on a line of its own (none for a value that the "
        "file did not take: exit status 3). A "
        "warning says when the device tree sets the item too (its value wins at the next "
        "start). For a secret item (PASSWD, OMCI_PSK) VALUE - reads the value from the first "
        "line of standard input, without echo on a terminal, so that it never shows in the "
        "process list; both are CHAR-ARRAY items, so that value too is byte numbers "
        "(0x61,0x62 for the text ab), not a text. A secret's <hidden> (as diff and get with a "
        "glob show it) leaves the secret as it is. A warning says when the file that takes a "
        "secret can be read by others. After set, every word is a KEY or a VALUE (a value may "
        "start with '-').",
        "vuzarad scfg_file=board.txt set MAC_ADDRESS 00:11:22:33:44:55   prints: 0",
        [set] { return run_set(*set); }};
    parts.check_arguments = [set] { return check_set_args(*set); };
    parts.check_input = [set] { return check_set_input(*set); };
    parts.raw_words = &set->words;
    return parts;
}

command_parts unset_command(CLI::App &app)
{
    auto keys = std::make_shared<std::vector<std::string>>();
    app.add_option("KEY", *keys, key_help)->required();
    return {"Takes every line that sets the items out of the configuration file, "
            "through the same durable rewrite as a write: the next start-up gives "
            "them their built-in defaults (or the device tree's values). Every key "
            "is checked first; one that names no item removes nothing. A KEY may be a "
            "glob of names, as for get ('PON_*'; quote it). Prints nothing.",
            "vuzarad scfg_file=board.txt unset MAC_ADDRESS MODEL_NAME",
            [keys] { return run_unset(*keys); }};
}
