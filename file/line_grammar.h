// The configuration line grammar: one statement per line,
//   KEYWORD NAME = VALUE; anything
// with '#' or '[' starting a comment, double quotes protecting white space and
// braces around array values.
#pragma once

#include <cstdint>

struct cfg_pair {
    char *name;  // inside the line
    char *value; // inside the line, normalised
};

enum : int {
    cfg_line_nothing = 1, // blank, comment or section line
    cfg_line_pair = 0,    // a name and a value, in the pair
    cfg_line_error = -1,  // refused; a warning has been logged
};

// Parses one writable NUL-terminated line in place: it may write NULs into it and
// compacts the value within it, so a caller that walks a buffer of lines fixes the
// start of the next line first.
[[nodiscard]] int parse_cfg_line(char *line, cfg_pair *pair);

// The lines of a loaded configuration text (`size` bytes and the NUL behind them,
// as load_file gives it), in order, as start-up applies them.  Every line feed of
// the bytes becomes a NUL, so that a NUL byte held by the file ends a line just as
// a line feed does; a line runs to the next NUL, and the walk ends when a line
// would start at the end of the bytes, so a final line feed makes no further line.
class cfg_lines {
public:
    cfg_lines(char *text, uint32_t size);
    cfg_lines(const cfg_lines &) = delete;
    cfg_lines &operator=(const cfg_lines &) = delete;

    // The next line, or none after the last.  The start of the line after it is
    // fixed before the caller gets this one, because parse_cfg_line writes NULs into
    // the line: its length afterwards no longer tells where the next one starts.
    [[nodiscard]] char *next();

private:
    char *next_;
    const char *end_;
};
