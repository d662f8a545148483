// SPDX-License-Identifier: GPL-2.0-only
#include "tool/lint/config_file.h"

#include "core/module/lifecycle.h"
#include "tool/input/bounded_read.h"

bool looks_binary(const char *bytes, size_t size)
{
    size_t nuls = 0;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            // A write separates an appended line from a last line without a line
            // feed by one NUL; runs of them, or many, are binary data.
            if (i + 1 < size && bytes[i + 1] == 0)
                return true;
            ++nuls;
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') ||
            c == 0x7f)
            return true;
    }
    return nuls > 0 && nuls * 16 > size;
}

std::string why_start_up_did_not_load(const std::string &path)
{
    if (g_scfg_file_applied.reason < 0) {
        char spare[20];
        const char *const text = file_error_text(g_scfg_file_applied.reason, spare);
        return text ? text : "";
    }
    return why_not_loadable(path);
}

std::string why_not_loadable(const std::string &path)
{
    // Within the tool's bound, and without blocking on what is no file.
    const input_read file = read_bounded(path);
    if (!file.why.empty())
        return file.why;
    if (looks_binary(file.bytes.data(), file.bytes.size()))
        return "not a text file";
    return {};
}
