// SPDX-License-Identifier: GPL-2.0-only
// Whole-store commands: start-up alone, every item's line, the catalogue.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/codec/codec.h"
#include "tool/command.h"
#include "core/file/item_line.h"
#include "tool/text/item_values.h"
#include "tool/text/item_words.h"
#include "tool/text/json.h"
#include "tool/lint/config_file.h"
#include "tool/lint/lint.h"
#include "core/registry/catalogue.h"
#include "core/registry/value_copy.h"
#include "tool/text/terminal_text.h"
#include "tool/text/voice.h"
#include "tool/input/scfg_input.h"
#include "core/access/module_globals.h"
#include "core/module/lifecycle.h"
#include "host/module_state.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shows the store as a whole: what start-up made of its inputs, the items as configuration file
// lines, and the catalogue with its defaults. The rows of ax_cfg_id give the order everywhere, and
// a row's index is its id. load and describe learn where values came from by reviewing the file
// and the device tree again, while dump and diff read the store itself. diff with two files
// restarts the store once for each through lines_of, and leaves it running on the second.
bool stdout_is_terminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

// Only 1 takes the singular, so 0 gives "0 lines".
std::string counted(uint32_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One line: what start-up made of the file and of the device tree.
int run_load()
{
    std::string line = voice::shown_name(settings.scfg_file) + ": ";
    if (const std::optional<file_review> file = review_file(settings.scfg_read_path))
        line += counted(file->applied, "line", "lines") + " applied, " +
                std::to_string(file->refused) + " refused, " + std::to_string(file->skipped) +
                " skipped";
    else
        line += "not loaded (" + terminal_safe(why_start_up_did_not_load(settings.scfg_read_path)) + ")";
    if (settings.dtb.empty())
        line += "; no device tree";
    else {
        tree_review tree;
        {
            const voice::muted quiet;
            tree = review_device_tree();
        }
        line += "; device tree: " + counted(tree.applied, "override", "overrides") + " applied, " +
                std::to_string(tree.refused) + " refused, " + std::to_string(tree.skipped) +
                " skipped";
    }
    std::printf("%s\n", line.c_str());
    // Start-up said "load PATH failed": not what was asked.
    return settings.file_applied ? exit_ok : exit_failed;
}

// The item's line as a write puts it into the file, or none (with words) for a text
// that no file line can hold; with `hide_secret`, a secret's value as <hidden>.
bool print_item_line(const cfg_item &row, bool hide_secret = false)
{
    const cfg_item_snapshot value(&row);
    char line[scfg_line_buffer_size];
    const uint32_t length = hide_secret && scfg_item_is_secret(&row)
                                ? compose_item_line_with_text(line, &value.item, "<hidden>")
                                : compose_item_line(line, &value.item);
    if (length == 0) {
        // Only the device tree can give a text that no file line can hold; a line
        // that start-up would refuse would lose every line after it.
        std::fprintf(stderr,
                     "vuzarad: CFG_ID_%s holds a text that a configuration file cannot "
                     "hold ('\"', '#', '[', ';' or a line feed); its line is left out\n",
                     row.name);
        return false;
    }
    // Into a file or a pipe, the line is the file's form, byte for byte; on a
    // terminal its control bytes are escaped.
    if (stdout_is_terminal()) {
        const std::string safe = terminal_safe(std::string_view(line, length - 1)) + "\n";
        std::fwrite(safe.data(), 1, safe.size(), stdout);
    } else
        std::fwrite(line, 1, length, stdout);
    return true;
}

// dump's output holds the secrets it lists: a regular file that others can read gives
// them away, as check says of such a file.
void warn_readable_secrets(const std::vector<bool> &dumped)
{
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0044) == 0)
        return;
    std::string secrets;
    for (uint32_t id = 0; id < scfg_item_count; ++id)
        if (dumped[id] && scfg_item_is_secret(&ax_cfg_id[id]))
            secrets += (secrets.empty() ? "" : " and ") + std::string(ax_cfg_id[id].name);
    if (secrets.empty())
        return;
    char mode[16];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
    voice::say("warning: the output holds the secret" +
               std::string(secrets.find(" and ") == std::string::npos ? " " : "s ") + secrets +
               ", and its file lets others read it (mode " + mode + "): chmod go-r the file");
}

struct dump_args {
    bool json = false;
    bool tree = false; // only the items the device tree sets
};

// Whether the item is in the dump: every one, or with --tree those the device tree
// sets.
std::vector<bool> dumped_items(const dump_args &args)
{
    std::vector<bool> dumped(scfg_item_count, !args.tree);
    if (args.tree) {
        tree_review tree;
        {
            const voice::muted quiet;
            tree = review_device_tree();
        }
        for (const auto &[id, property] : tree.override)
            dumped[id] = true;
    }
    return dumped;
}

int run_dump(const dump_args &args)
{
    if (args.tree && settings.dtb.empty()) {
        voice::say("dump --tree: no device tree was given (--dtb FILE)");
        return exit_usage;
    }
    const std::vector<bool> dumped = dumped_items(args);
    if (args.json) {
        std::printf("[\n");
        const char *separator = "";
        for (uint32_t id = 0; id < scfg_item_count; ++id) {
            if (!dumped[id])
                continue;
            const cfg_item &row = ax_cfg_id[id];
            uint8_t bytes[scfg_max_item_length];
            current_bytes(row, bytes);
            std::printf("%s  {\"id\": %u, \"name\": %s, \"type\": \"%s\", \"value\": %s%s}",
                        separator, id, json_string(row.name).c_str(),
                        lookup_parser_name(row.parser), json_value(row, bytes).c_str(),
                        json_bytes_beside(row, bytes).c_str());
            separator = ",\n";
        }
        std::printf("%s]\n", *separator ? "\n" : "");
        warn_readable_secrets(dumped);
        return exit_ok;
    }
    int code = exit_ok;
    for (uint32_t id = 0; id < scfg_item_count; ++id)
        if (dumped[id] && !print_item_line(ax_cfg_id[id]))
            code = exit_failed;
    warn_readable_secrets(dumped);
    return code;
}

// Every item's line as the store holds it now, a secret's value hidden; a text that
// no line can hold stands as its escaped text.
// Each item's bytes, to compare, and its line, to show.
using item_lines = std::vector<std::pair<std::string, std::string>>;

// Gives one entry for each row, in row order, even for an item that has no file line. diff_files
// relies on this when it pairs two lists by index.
item_lines current_lines()
{
    item_lines lines;
    for (const cfg_item &row : ax_cfg_id) {
        const cfg_item_snapshot value(&row);
        char line[scfg_line_buffer_size];
        // Only the text to show is hidden. The bytes stored beside it are the real ones, so a
        // changed secret still counts as a difference, though its two printed lines look the same.
        uint32_t length = scfg_item_is_secret(&row)
                              ? compose_item_line_with_text(line, &value.item, "<hidden>")
                              : compose_item_line(line, &value.item);
        // Cuts off the line feed, as diff_files adds its own.
        std::string text = length > 0 ? std::string(line, length - 1)
                                       : std::string(row.name) + " = " + current_text(row);
        // Built with an explicit length, so zero bytes inside a value are kept and take part in
        // the comparison.
        lines.emplace_back(std::string(reinterpret_cast<const char *>(value.bytes), row.length),
                           terminal_safe(text));
    }
    return lines;
}

// The store as start-up leaves it on `path` (the same device tree): its lines, or
// empty after words when the file cannot be handed to start-up.
std::optional<item_lines> lines_of(const std::string &path)
{
    module_parameters params;
    params.scfg_file = path;
    params.debug_level = debug_level;
    if (const std::string refused = prepare_scfg_file(params, false); !refused.empty()) {
        voice::say(refused + "; nothing was compared");
        return std::nullopt;
    }
    // A file that is not there compares as nothing, not as the defaults.
    if (const std::string why = why_not_loadable(params.scfg_file); !why.empty()) {
        voice::say(voice::shown_name(path) + " not loaded: " + terminal_safe(why) +
                   "; nothing was compared");
        return std::nullopt;
    }
    scfg_exit();
    host_module::unload_state();
    scfg_file = params.scfg_file.data();
    debug_level = params.debug_level;
    (void)scfg_init();
    item_lines lines = current_lines();
    // The module keeps the path until the next start: it must outlive it.
    static std::vector<module_parameters> kept;
    kept.push_back(std::move(params));
    scfg_file = kept.back().scfg_file.data();
    return lines;
}

// Two files: every item whose value the next start-up would take otherwise, as
// "-" the line from A and "+" the line from B.
int diff_files(const std::string &a, const std::string &b)
{
    const auto from = lines_of(a);
    const auto to = from ? lines_of(b) : std::nullopt;
    if (!from || !to)
        return exit_trouble;
    std::printf("--- %s\n+++ %s\n", voice::shown_name(a).c_str(), voice::shown_name(b).c_str());
    int code = exit_ok;
    for (size_t i = 0; i < from->size(); ++i)
        if ((*from)[i].first != (*to)[i].first) {
            std::printf("-%s\n+%s\n", (*from)[i].second.c_str(), (*to)[i].second.c_str());
            code = exit_different;
        }
    return code;
}

int run_diff(const std::vector<std::string> &files)
{
    if (files.size() == 2)
        return diff_files(files[0], files[1]);
    int code = exit_ok;
    bool left_out = false;
    for (const cfg_item &row : ax_cfg_id)
        if (differs_from_default(row)) {
            left_out = !print_item_line(row, true) || left_out;
            code = exit_different;
        }
    return left_out ? exit_trouble : code;
}

struct list_args {
    bool header = false;
    bool json = false;
};

int run_list(const list_args &args)
{
    // Comes before the header test, so --json together with --header gives plain JSON without a
    // header line.
    if (args.json) {
        std::printf("[\n");
        for (uint32_t id = 0; id < scfg_item_count; ++id) {
            const cfg_item &row = ax_cfg_id[id];
            // A built-in secret stays in the catalogue: null.
            const bool hidden = scfg_item_is_secret(&row);
            // A secret's default becomes null, and the bytes beside it are dropped as well, since
            // they would give the value away in another form.
            std::printf("  {\"id\": %u, \"name\": %s, \"type\": \"%s\", \"length\": %u, "
                        "\"position\": %u, \"default\": %s%s}%s\n",
                        id, json_string(row.name).c_str(), lookup_parser_name(row.parser),
                        row.length, pool_position(row),
                        hidden ? "null" : json_value(row, default_bytes(row)).c_str(),
                        hidden ? "" : json_bytes_beside(row, default_bytes(row)).c_str(),
                        id + 1 < scfg_item_count ? "," : "");
        }
        std::printf("]\n");
        return exit_ok;
    }
    if (args.header)
        std::printf("id\tname\ttype\tlength\tposition\tdefault\n");
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const cfg_item &row = ax_cfg_id[id];
        // The default text is escaped so that a control byte in it cannot break the row over two
        // lines.
        std::printf("%u\t%s\t%s\t%u\t%u\t%s\n", id, row.name, lookup_parser_name(row.parser),
                    row.length, pool_position(row), terminal_safe(default_text(row)).c_str());
    }
    return exit_ok;
}

// Where the current value comes from: the device tree overrides the file, which
// overrides the default.
std::string value_source(const cfg_item &row)
{
    const uint32_t id = scfg_item_id(&row);
    if (!settings.dtb.empty()) {
        tree_review tree;
        {
            const voice::muted quiet;
            tree = review_device_tree();
        }
        if (const auto found = tree.override.find(id); found != tree.override.end())
            return "the device tree: property " + found->second + " of " + settings.dtb;
    }
    // The review reads scfg_read_path, but the answer names scfg_file, so the user sees the name
    // given and not that of a private copy. The line number is the last one recorded for the item.
    // A file that cannot be reviewed falls through to the default.
    if (const std::optional<file_review> file = review_file(settings.scfg_read_path))
        if (const auto line = file->last_line.find(id); line != file->last_line.end())
            return "the file: " + settings.scfg_file + ":" + std::to_string(line->second);
    return "the built-in default";
}

int run_describe(const std::string &key)
{
    const cfg_item *item = lookup_config_item_by_id(key.c_str());
    if (!item) {
        // Uses say where the other commands explain a failed key, because no status code is
        // printed here and the words are the whole answer.
        voice::say(no_item_words(key));
        return exit_failed;
    }
    const bool secret = scfg_item_is_secret(item);
    std::printf("name: %s%s\n", scfg_id_prefix, item->name);
    std::printf("id: %u\n", scfg_item_id(item));
    std::printf("type: %s\n", lookup_parser_name(item->parser));
    std::printf("length: %u\n", item->length);
    std::printf("position: %u\n", pool_position(*item));
    std::printf("default: %s\n", terminal_safe(default_text(*item)).c_str());
    std::printf("takes: %s\n", value_forms(*item).c_str());
    std::printf("value: %s\n", secret ? "<hidden>" : terminal_safe(current_text(*item)).c_str());
    // Escaped because property names and paths come from outside the tool and may hold control
    // bytes.
    std::printf("from: %s\n", terminal_safe(value_source(*item)).c_str());
    return exit_ok;
}

} // namespace

command_parts load_command(CLI::App &)
{
    return {"Starts the store on scfg_file and the device tree and shuts it down. Prints "
            "one line: the file's lines applied, refused (a value the item's parser "
            "refuses, or the line that stops the load) and skipped (naming no item, or "
            "never reached), and the device tree's overrides applied, refused (a value the "
            "item's parser refuses) and skipped (naming no item, or without a value), as "
            "for the file; -v shows the whole kernel log of start-up.",
            "vuzarad scfg_file=board.txt --dtb board.dtb load   prints: board.txt: 15 lines "
            "applied, 0 refused, 0 skipped; device tree: 4 overrides applied, 0 refused, 0 "
            "skipped",
            run_load};
}

command_parts dump_command(CLI::App &app)
{
    auto args = std::make_shared<dump_args>();
    app.add_flag("--json", args->json, "one JSON array for scripts");
    app.add_flag("--tree", args->tree,
                 "only the items that the device tree (--dtb) sets, whether or not the file "
                 "names them");
    return {"Prints every item's current value as the line a write puts into the configuration "
            "file, 581 lines in id order: a complete configuration file, byte for byte into a "
            "file or a pipe (on a terminal, control bytes show escaped). An item holding a text "
            "that no file line can hold (only a device tree can give one) is left out with a "
            "message on standard error, and the exit status is 1. With --json: one array of "
            "{id, name, type, value} objects, every item in it. With --tree only the items "
            "that the device tree sets, in id order. The output holds the secrets "
            "(PASSWD, OMCI_PSK): a warning says when it goes to a file that others can read.",
            "vuzarad scfg_file=board.txt --dtb board.dtb dump > complete.txt",
            [args] { return run_dump(*args); }};
}

command_parts diff_command(CLI::App &app)
{
    auto files = std::make_shared<std::vector<std::string>>();
    app.add_option("A B", *files, "two configuration files to compare")->expected(0, 2);
    command_parts parts{
        "Prints, as configuration file lines in id order, the items whose current "
        "value differs from the built-in default: what the file and the device "
        "tree changed. With two files A and B: the items whose value start-up "
        "takes otherwise from B than from A (the same device tree for both), a "
        "-line from A and a +line from B each, after --- A and +++ B. In both, a "
        "secret's value shows as <hidden>. Exit status, as diff's: 0 when nothing differs, 1 when "
        "something does, 2 on trouble (a file that is not there or cannot be loaded, which is "
        "never compared as the defaults; a wrong command line).",
        "vuzarad --dtb board.dtb diff old.txt new.txt", [files] { return run_diff(*files); }};
    parts.check_arguments = [files] {
        return files->size() == 1 ? std::string("diff takes no file or two (A B)") : "";
    };
    parts.own_files = [files] { return !files->empty(); };
    return parts;
}

command_parts list_command(CLI::App &app)
{
    auto list = std::make_shared<list_args>();
    app.add_flag("--header", list->header, "a first line that names the columns");
    app.add_flag("--json", list->json, "one JSON array for scripts");
    return {"Prints the catalogue, 581 lines in id order: id, name, type keyword, "
            "length, pool position and default value text, separated by tabs; with "
            "--header a first line names the columns; with --json one array of "
            "objects with those fields.",
            "vuzarad list | grep MAC_ADDRESS", [list] { return run_list(*list); }};
}

command_parts describe_command(CLI::App &app)
{
    auto key = std::make_shared<std::string>();
    app.add_option("KEY", *key, "the item: its name, CFG_ID_ and its name, or its decimal id")
        ->required();
    return {"Prints what there is to know of one item, a \"field: value\" line each: "
            "name, id, type, length, pool position, default, the value forms it takes, "
            "its current value and where that comes from (a line of the file, a "
            "property of the device tree, or the built-in default).",
            "vuzarad scfg_file=board.txt --dtb board.dtb describe MAC_ADDRESS",
            [key] { return run_describe(*key); }};
}
