// SPDX-License-Identifier: GPL-2.0-only
#include "host/log_sink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/seam/kernel_api.h"

namespace {

// Turns each scfg_log call into a formatted record, prints it to standard error if asked, and
// keeps it until take() or clear(). Formatting happens outside records_mutex; filtering, printing
// and keeping happen under it, so the printed and the kept order agree. The switches are atomics
// set without the lock, so changing one does not wait for a message in progress.
std::mutex records_mutex;
std::vector<host_log::record> records; // under records_mutex
std::atomic<bool> recording{true};
std::atomic<bool> to_stderr{false};
std::atomic<host_log::stderr_filter> shown_on_stderr{nullptr};
std::atomic<host_log::stderr_form> printed_form{nullptr};

std::string format(const char *fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    // This pass only measures, and it uses up args, which is why the second pass needs the copy.
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // The size includes the terminating NUL, which lands on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    return text;
}

// One whole line per message, written at once so that threads do not mix lines.
void print(const host_log::record &r)
{
    std::string line = host_log::raw_line(r);
    if (const host_log::stderr_form form = printed_form.load())
        line = form(line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void scfg_log(int level, const char *fmt, ...)
{
    const bool keep = recording.load();
    const bool show = to_stderr.load();
    if (!keep && !show)
        return;

    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);

    host_log::record r{level, std::move(text)};
    const std::lock_guard<std::mutex> hold(records_mutex);
    const host_log::stderr_filter filter = shown_on_stderr.load();
    // Filter and form run with records_mutex held, so neither may log, take() or clear(): the
    // mutex is not recursive. Printing precedes the move below, which gives the text away.
    if (show && (!filter || filter(r.level, r.text)))
        print(r);
    if (keep)
        records.push_back(std::move(r));
}

namespace host_log {

// Built by appending: g++ 12 at -O3 warns falsely about a concatenation of
// temporary strings here.
std::string raw_line(const record &r)
{
    std::string line;
    if (r.level >= 0) {
        line += '<';
        line += std::to_string(r.level);
        line += '>';
    }
    const std::string &text = r.text;
    // At most one newline goes: level 3 with "disk" and two line feeds gives "<3>disk" and one
    // line feed.
    line.append(text, 0, !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size());
    return line;
}

std::vector<record> take()
{
    const std::lock_guard<std::mutex> hold(records_mutex);
    std::vector<record> taken;
    taken.swap(records);
    return taken;
}

void clear()
{
    const std::lock_guard<std::mutex> hold(records_mutex);
    records.clear();
}

void set_record(bool on)
{
    recording = on;
}

void set_stderr(bool on)
{
    to_stderr = on;
}

void set_stderr_filter(stderr_filter filter)
{
    shown_on_stderr = filter;
}

void set_stderr_form(stderr_form form)
{
    printed_form = form;
}

} // namespace host_log
