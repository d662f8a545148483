// The configuration line grammar: one statement per line,
//   KEYWORD NAME = VALUE; anything
// with '#' or '[' starting a comment, double quotes protecting white space and
// braces around array values.
#pragma once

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
