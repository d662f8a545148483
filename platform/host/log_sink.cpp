/*
 * Formats each log message once, then prints it to standard error, keeps it in memory for a later
 * take, or both, as two switches ask. One mutex covers the printing and the kept records, so both
 * have the same order; the switches are atomics and need no lock.
 */
#include "platform/host/log_sink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/kernel_api.h"

namespace {

std::mutex records_mutex;
std::vector<host_log::record> records; // under records_mutex
std::atomic<bool> recording{true};
std::atomic<bool> to_stderr{false};

std::string format(const char *fmt, va_list args)
{
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a list of its own.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // The extra byte is for the NUL, which falls on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    return text;
}

// One whole line per message, written at once so that threads do not mix lines.
void print(int level, const std::string &text)
{
    std::string line;
    if (level >= 0) {
        line += '<';
        line += std::to_string(level);
        line += '>';
    }
    // Text with and without a final newline comes out alike: one newline is cut here and one added
    // below.
    line.append(text, 0, !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size());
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

    const std::lock_guard<std::mutex> hold(records_mutex);
    if (show)
        print(level, text);
    // The text is moved from here, so printing has to come first.
    if (keep)
        records.push_back({level, std::move(text)});
}

namespace host_log {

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

} // namespace host_log
