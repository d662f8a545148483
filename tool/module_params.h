// SPDX-License-Identifier: GPL-2.0-only
// The module parameters as the tool takes them: "name=value" words before the
// command, read as the kernel's module loader reads a load command.
#pragma once

#include <string>
#include <string_view>

#include "core/access/module_globals.h"

struct module_parameters {
    std::string scfg_file = SCFG_DEFAULT_FILE;
    int debug_level = 0;
};

// Applies one word to `params`.  An empty text when it is taken, otherwise the
// reason it is refused; a refused word changes nothing.  Later words override
// earlier ones, as on a load command.
std::string apply_parameter_word(std::string_view word, module_parameters &params);

// The kernel's int parameter: an optional sign, then decimal, "0x" hexadecimal or
// leading-0 octal digits, optionally one line feed, within the int range.
bool parse_kernel_int(const std::string &text, int *value);
