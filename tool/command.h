// SPDX-License-Identifier: GPL-2.0-only
// The tool's commands: each is a CLI11 subcommand with the operation it runs once
// the store has started.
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

struct tool_command {
    CLI::App *app;
    std::string example; // a command line, with what it prints
    // Runs between start-up and shutdown; gives the exit status.
    std::function<int()> run;
    // Whether the command shows or changes the store's values, so that a
    // configuration file that start-up could not load matters to it.
    bool uses_store = true;
    // Whether it rewrites the configuration file, which a pipe cannot be.
    bool writes = false;
    // Checks the arguments against each other before anything starts: empty, or
    // the reason for a usage error.
    std::function<std::string()> check_arguments;
    // Checks the values given before anything starts: empty, or why the input is
    // wrong (exit status 1, nothing written).
    std::function<std::string()> check_input;
};
using command_list = std::vector<tool_command>;

// Adds one subcommand with its description and an example shown in its help.
CLI::App *add_command(CLI::App &tool, command_list &commands, const std::string &name,
                      const std::string &description, const std::string &example,
                      std::function<int()> run);

void add_access_commands(CLI::App &tool, command_list &commands);
void add_set_commands(CLI::App &tool, command_list &commands);
void add_tlv_commands(CLI::App &tool, command_list &commands);
void add_catalogue_commands(CLI::App &tool, command_list &commands);
void add_check_command(CLI::App &tool, command_list &commands);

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
