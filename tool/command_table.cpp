// SPDX-License-Identifier: GPL-2.0-only
// The tool's commands in the order of the help: what each needs of the run, and
// the function that adds its options.
#include "tool/command.h"

const std::vector<command_row> command_table = {
    {"load", {}, load_command},
    {"dump", {}, dump_command},
    {"diff", {.compares = true}, diff_command},
    {"list", {.store = false}, list_command},
    {"describe", {}, describe_command},
    {"read", {}, read_command},
    {"get", {}, get_command},
    {"write", {.writes = true}, write_command},
    {"set", {.writes = true, .raw_values = true}, set_command},
    {"unset", {.writes = true}, unset_command},
    {"tlv-get", {}, tlv_get_command},
    {"tlv-set", {.writes = true}, tlv_set_command},
    {"check", {.store = false}, check_command},
};
