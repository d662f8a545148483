// SPDX-License-Identifier: GPL-2.0-only
#include "tool/input/secret_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tool/input/bounded_read.h"

namespace {

// Echo off while one lives, when standard input is a terminal.
class no_echo {
public:
    // on_ ends up true only when the old settings were read and echo was really switched off, so
    // the destructor restores nothing that was not changed. Where tcgetattr fails the object does
    // nothing.
    no_echo() : on_(tcgetattr(STDIN_FILENO, &saved_) == 0)
    {
        if (!on_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        on_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    no_echo(const no_echo &) = delete;
    no_echo &operator=(const no_echo &) = delete;
    ~no_echo()
    {
        if (on_)
            (void)tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

private:
    // Declared before on_, because members are initialised in this order: tcgetattr runs while on_
    // is set up and must find saved_ already zeroed, or the zeroing would wipe what it read.
    termios saved_{};
    bool on_;
};

// No secret is longer than this: the longest item holds 64 bytes.
constexpr size_t secret_bound = 4096;

} // namespace

std::string read_secret_value(const std::string &name, std::string *why)
{
    std::string line;
    if (isatty(STDIN_FILENO) == 1) {
        std::fprintf(stderr, "%s: ", name.c_str());
        std::fflush(stderr);
        const no_echo quiet;
        char block[secret_bound];
        if (!std::fgets(block, sizeof(block), stdin)) {
            *why = "standard input ended before a value";
            return {};
        }
        // The typed Enter was not echoed either, so the cursor still stands behind the prompt.
        std::fputc('\n', stderr);
        line = block;
    } else {
        const input_read input = read_bounded("-", secret_bound);
        if (!input.why.empty()) {
            *why = "standard input: " + input.why;
            return {};
        }
        line = input.bytes;
    }
    // The first line is the value.
    if (const size_t end = line.find('\n'); end != std::string::npos)
        line.erase(end);
    // Runs after the cut at the line feed: "abc\r\n" is first "abc\r", then "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
