// Linting a configuration file with the store's own grammar, key resolution and
// parsers, without applying anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lint_report {
    uint32_t line; // as an editor counts lines: line feeds before it, plus one
    std::string message;
};

// Every line of `text` (`size` bytes, as load_file gives it; split in place) that
// start-up would refuse, skip with a report or never reach, that sets an item a later
// line sets again, or that names its item otherwise than "CFG_ID_" and its name.  In
// line order.
std::vector<lint_report> lint_configuration(char *text, uint32_t size);
