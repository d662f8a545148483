// SPDX-License-Identifier: GPL-2.0-only
// What start-up makes of a configuration file and of the device tree's overrides,
// found with the store's own grammar, key resolution, parsers and formatters,
// applying nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What start-up does with the line (or property) a report is about.
enum class startup_action {
    applies,       // it applies it, though otherwise than it says or questionably
    skips,         // it skips it (no such item, a value the parser refuses)
    stops,         // it stops loading the file here: no later line applies
    never_reaches, // a line after the one that stops the load
    takes_nothing, // the file or the tree as a whole gives nothing
};

struct lint_report {
    uint32_t line; // as an editor counts lines: line feeds before it, plus one; 0: the file
    std::string message;
    bool warning = false; // said, but no reason for check to fail: start-up applies it as it is
    startup_action startup = startup_action::applies;
};

// "error" for what start-up does not apply, "warning" for what it applies.
const char *severity_word(startup_action action);
// The action as check --json names it: "applies", "skips", "stops", "never-reaches",
// "takes-nothing".
const char *startup_word(startup_action action);

struct file_review {
    std::vector<lint_report> reports;       // in line order
    std::vector<lint_report> refusals;      // the lines start-up refuses or skips, in order
    bool binary = false;                    // holds what no configuration text holds
    uint32_t stopped_at = 0;                // the line that stops the load; 0 when none does
    std::string stop_reason;                // why that line stops it
    uint32_t applied = 0;                   // lines whose value start-up stores
    uint32_t refused = 0;                   // lines whose value the item's parser refuses
    uint32_t skipped = 0;                   // lines naming no item, and lines never reached
    std::map<uint32_t, uint32_t> last_line; // item id: the last line that stores it
};

// Every line of `text` (`size` bytes, as load_file gives it; left as it is) that
// start-up would refuse, skip or never reach, whose value start-up would store
// differently from what the line says, whose type word is not its item's, that sets
// an item a later line sets again, or that names its item otherwise than "CFG_ID_"
// and its name.  A line after the one that stops the load is linted on its own as
// well.  With -v, the store's messages of the parsing that start-up would do are
// printed as they were printed before the lint looked further.
file_review review_configuration(const char *text, uint32_t size);

// The review of the file at `path` with no message printed; none when it cannot be
// loaded.
std::optional<file_review> review_file(const std::string &path);

struct tree_review {
    std::vector<std::string> warnings; // no store node at all, and other doubts
    // A store node from which start-up takes nothing (not at "/ax-scfg", not
    // compatible, no "options"): the tree is refused.
    std::vector<std::string> refusals;
    std::vector<lint_report> reports;  // line: the property's place in the node, from 1
    std::vector<std::string> names;    // the names of the properties, in that order
    uint32_t applied = 0;
    uint32_t refused = 0; // properties whose value start-up refuses
    uint32_t skipped = 0; // properties without a value or that name no item
    std::map<uint32_t, std::string> override; // item id: the last property that sets it
};

// The overrides of the loaded device tree, property by property, as start-up takes
// them.
tree_review review_device_tree();
