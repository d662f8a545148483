// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/voice.h"

#include "tool/text/terminal_text.h"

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

// The store's message of a refused read or write ("ax_scfg_write: scfg:
// scfg_id["KEY"], buf[non-NULL], len=[0]") is for a driver's author; the tool says
// in words what was wrong with its own command line.
bool is_pointer_dump(const std::string &text)
{
    const size_t words = text.find(": scfg");
    return words != std::string::npos && (text.compare(words, 16, ": scfg: scfg_id[") == 0 ||
                                          text.compare(words, 22, ": scfg error: scfg_id[") == 0);
}

bool shown_quietly(int level, const std::string &text)
{
    return shown(level, text) && (verbose_log || !is_pointer_dump(text));
}

// Without -v the log's lines are the tool's human output too: no raw control
// byte reaches the terminal.  With -v they stay byte for byte.
std::string safe_line(const std::string &line)
{
    return terminal_safe(line);
}

} // namespace

void show_kernel_log(bool verbose, int debug_level)
{
    verbose_log = verbose;
    inconsistency_asked = (debug_level & scfg_debug_inconsistent) != 0;
    host_log::set_stderr_filter(shown_quietly);
    host_log::set_stderr_form(verbose ? nullptr : safe_line);
    host_log::set_stderr(true);
}

bool verbose()
{
    return verbose_log;
}

std::string one_line(const std::string &text)
{
    return terminal_safe(text);
}

std::string shown_name(const std::string &name)
{
    return terminal_safe(name);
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
