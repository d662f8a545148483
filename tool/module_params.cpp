// SPDX-License-Identifier: GPL-2.0-only
#include "tool/module_params.h"

#include <climits>

#include "core/seam/kernel_api.h"

namespace {

// The loader's charp parameter refuses longer texts.
constexpr size_t charp_limit = 1024;

// Module parameter names compare with '-' and '_' taken as the same character, as
// the kernel's loader compares them.
bool names_parameter(std::string_view name, std::string_view parameter)
{
    if (name.size() != parameter.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char a = name[i] == '-' ? '_' : name[i];
        if (a != parameter[i])
            return false;
    }
    return true;
}

} // namespace

bool parse_kernel_int(const std::string &text, int *value)
{
    // The kernel's signed conversion takes one '-' before the unsigned digits (which
    // may not carry a sign of their own); the unsigned one takes one '+'.
    const bool negative = !text.empty() && text[0] == '-';
    const char *digits = text.c_str() + (negative ? 1 : 0);
    if (negative && *digits == '+')
        return false;
    unsigned int magnitude = 0;
    if (kstrtouint(digits, 0, &magnitude) != 0)
        return false;
    if (negative) {
        if (magnitude > static_cast<unsigned int>(INT_MAX) + 1u)
            return false;
        *value = static_cast<int>(-static_cast<long long>(magnitude));
    } else {
        if (magnitude > static_cast<unsigned int>(INT_MAX))
            return false;
        *value = static_cast<int>(magnitude);
    }
    return true;
}

std::string apply_parameter_word(std::string_view word, module_parameters &params)
{
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const bool is_scfg_file = names_parameter(name, "scfg_file");
    if (!is_scfg_file && !names_parameter(name, "debug_level"))
        return equals == std::string_view::npos
                   ? "unknown command '" + std::string(word) + "'"
                   : "unknown module parameter '" + std::string(name) + "'";
    if (equals == std::string_view::npos)
        return "module parameter '" + std::string(name) + "' needs a value (" + std::string(name) +
               "=...)";

    const std::string value(word.substr(equals + 1));
    if (is_scfg_file) {
        // A module loader takes it, but start-up would then name no file at all.
        if (value.empty())
            return "scfg_file: the path is empty";
        if (value.size() > charp_limit)
            return "scfg_file: the path is longer than 1024 characters";
        params.scfg_file = value;
        return {};
    }
    int level = 0;
    if (!parse_kernel_int(value, &level))
        return "debug_level: '" + value + "' is not an int (decimal, 0x hexadecimal or 0 octal)";
    params.debug_level = level;
    return {};
}
