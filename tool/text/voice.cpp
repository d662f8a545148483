// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/voice.h"

#include <cstdio>

#include "core/access/module_globals.h"
#include "host/log_sink.h"
#include "core/seam/kernel_api.h"

namespace voice {
namespace {

bool verbose_log = false;
bool inconsistency_asked = false;
int mute_depth = 0;

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool shown(int level, const std::string &text)
{
    if (mute_depth > 0)
        return false;
    if (verbose_log || level == SCFG_LOG_DEFAULT)
        return true;
    if (level >= 0 && level <= SCFG_LOG_WARNING)
        return true;
    return level == SCFG_LOG_DEBUG && inconsistency_asked && ends_with(text, " is inconsistent\n");
}

} // namespace

void show_kernel_log(bool verbose, int debug_level)
{
    verbose_log = verbose;
    inconsistency_asked = (debug_level & scfg_debug_inconsistent) != 0;
    host_log::set_stderr_filter(shown);
    host_log::set_stderr(true);
}

bool verbose()
{
    return verbose_log;
}

std::string one_line(const std::string &text)
{
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            line += "\\n";
        else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            line += escaped;
        } else
            line += c;
    }
    return line;
}

void say(const std::string &words)
{
    std::fflush(stdout);
    const std::string line = "vuzarad: " + one_line(words) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void explain(const std::string &words)
{
    if (!verbose_log)
        say(words);
}

muted::muted()
{
    ++mute_depth;
}

muted::~muted()
{
    --mute_depth;
}

} // namespace voice
