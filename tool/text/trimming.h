// SPDX-License-Identifier: GPL-2.0-only
// Trimming a text at both ends, by the caller's idea of a blank: the lint, the
// value review and the tool's input each have their own.
#pragma once

#include <string>

template <typename IsBlank> std::string trimmed_by(const std::string &text, IsBlank is_blank)
{
    size_t start = 0, end = text.size();
    while (start < end && is_blank(text[start]))
        ++start;
    while (end > start && is_blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}
