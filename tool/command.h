// SPDX-License-Identifier: GPL-2.0-only
// The tool's commands: each is a row of one table and a CLI11 subcommand made from
// it, with the operation it runs once the store has started.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/registry/cfg_item.h"
#include "vuzarad/scfg.h"

// One meaning each; the help's table says the same.
enum tool_exit : int {
    exit_ok = 0,             // all was done as asked
    exit_failed = 1,         // the input was wrong: a value, a file, a key (or another status)
    exit_usage = 2,          // the command line is wrong; nothing was started
    exit_kept_in_memory = 3, // a write was stored, but the file was not rewritten
    // For a command that compares (diff), as diff(1) and cmp: 0 the same, 1
    // different, 2 trouble: a file not loaded, a command line that is wrong.
    exit_different = 1,
    exit_trouble = 2,
};

inline int exit_for(uint32_t status)
{
    return status == SCFG_OK ? exit_ok : exit_failed;
}

// What the command line gave besides the command.
struct tool_settings {
    std::string scfg_file; // the configuration file start-up applied, as the user named it
    // What the tool opens to read that file again: the file itself, or the private
    // copy of a stream, which can be read only once.
    std::string scfg_read_path;
    std::string dtb;       // the device-tree blob; empty when none was given
    bool file_applied = true; // start-up applied the configuration file to its end
};
extern tool_settings settings;

// Warns (in words, without -v) when the device tree sets the item too, so that the
// next start-up takes the tree's value over the one just written to the file.
void warn_device_tree_override(const cfg_item &item);

// After a write that gave SCFG_OK: warn_device_tree_override, and a warning when
// the item is a secret and the file lets others read it (its mode stays: readers
// may rely on it).
void warn_after_write(const cfg_item &item);

// What a command needs of the run besides its own words.
struct command_uses {
    // It shows or changes the store's values, so that a configuration file that
    // start-up could not load matters to it.
    bool store = true;
    // It rewrites the configuration file, which a pipe cannot be.
    bool writes = false;
    // From its first positional word on, every word is one of its own (a value may
    // start with '-'); -h or --help among them asks for help unless a "--" comes
    // first, and the first "--" among them is no word.
    bool raw_values = false;
    // Its status says whether what it compares differs (exit_different), so that
    // whatever stops it is trouble (exit_trouble), and a configuration file that
    // start-up could not load is trouble too, never the defaults.
    bool compares = false;
};

// What a command's row adds besides its options.
struct command_parts {
    std::string description;
    std::string example; // a command line, with what it prints
    // Runs between start-up and shutdown; gives the exit status.
    std::function<int()> run;
    // Checks the arguments against each other before anything starts: empty, or
    // the reason for a usage error.
    std::function<std::string()> check_arguments{};
    // Checks the values given before anything starts: empty, or why the input is
    // wrong (exit status 1, nothing written).
    std::function<std::string()> check_input{};
    // Whether the command was given files of its own in place of the store's
    // (diff A B): then the file that scfg_file names plays no part.
    std::function<bool()> own_files{};
    // Added to the parser's words when a word the command requires is missing.
    std::string when_required{};
    // For raw_values: the words, as the command's positional option holds them.
    std::vector<std::string> *raw_words = nullptr;
};

// One row of the tool's command table: from it the parser, the help, the
// completion's lists and the manual page are all made.
struct command_row {
    const char *name;
    command_uses uses;
    // Adds the command's options and positional words to its subcommand.
    command_parts (*add)(CLI::App &app);
};

struct tool_command {
    CLI::App *app;
    const command_row *row;
    command_parts parts;

    const std::string &name() const { return app->get_name(); }
    bool uses_store() const { return row->uses.store && !(parts.own_files && parts.own_files()); }
    bool writes() const { return row->uses.writes; }
    // The status when the input stops the command before it runs.
    int failed_status() const { return row->uses.compares ? exit_trouble : exit_failed; }
};
using command_list = std::vector<tool_command>;

// The rows of every command, in the order of the help.
extern const std::vector<command_row> command_table;

// The rows' parts: each adds its command's options.
command_parts load_command(CLI::App &app);
command_parts dump_command(CLI::App &app);
command_parts diff_command(CLI::App &app);
command_parts list_command(CLI::App &app);
command_parts describe_command(CLI::App &app);
command_parts read_command(CLI::App &app);
command_parts get_command(CLI::App &app);
command_parts write_command(CLI::App &app);
command_parts set_command(CLI::App &app);
command_parts unset_command(CLI::App &app);
command_parts tlv_get_command(CLI::App &app);
command_parts tlv_set_command(CLI::App &app);
command_parts check_command(CLI::App &app);

// Why a write of `key` with `len` and the area `bytes` was refused (no such item,
// LEN too short, a text the file cannot hold), in the tool's words.
// `given` names the length given ("LEN 2").
void explain_refused_write(const std::string &key, int32_t len, const std::string &given,
                           const uint8_t *bytes);

// Empty when HEX (`given` bytes) covers what a write with `len` reads from the
// area; otherwise the usage error: the write would quietly take zeros for the
// bytes missing.  A negative
// len says "room enough", so the write reads the item's length; a len below the
// item's is the write's own refusal, not a usage error.
std::string hex_covers_len(size_t given, int32_t len, const cfg_item *item);

// Empty when HEX (`given` bytes) is no longer than the item; otherwise why the
// write is refused: the store would drop the bytes past the item's length without
// a word, as set refuses extra elements.
std::string hex_fits_item(size_t given, const cfg_item *item);

// Validators of the command-line forms: hexadecimal pairs, signed and unsigned
// 32-bit decimals.
extern const CLI::Validator hex_pairs;
extern const CLI::Validator decimal_int32;
extern const CLI::Validator decimal_uint32;
