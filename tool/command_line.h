// SPDX-License-Identifier: GPL-2.0-only
// The tool's subcommands, made from the command table, and what the shell's
// completion asks of them.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "tool/command.h"

// A subcommand of `tool` for every row of the table, with its options, help and
// example, in the table's order.
command_list make_commands(CLI::App &tool);

// The completion's lists, a line for the tool and one for each command, fields
// separated by tabs: the name ("vuzarad" for the tool), the options (a blank
// between them; one that takes a value as NAME=TYPE), what each positional word is
// (key, pair, file or word; "..." when it repeats), and "raw" when from the first
// positional word on no word is an option.
std::string completion_lists(const CLI::App &tool, const command_list &commands);
