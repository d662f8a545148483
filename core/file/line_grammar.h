// SPDX-License-Identifier: GPL-2.0-only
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

// parse_cfg_line without its last step: the pair's name with the white space before
// it skipped but the white space after it kept, for a caller that only compares the
// name (the rewrite's scan for the item's line, which then trims no name).
// With `why` given, a refused line's warning is not printed but its text stored
// there, for a caller that prints it only when the line matters.
[[nodiscard]] int split_cfg_line(char *line, cfg_pair *pair, const char **why = nullptr);

// One line of a configuration text: its first byte and its length, without the
// line feed or NUL that ends it.
struct cfg_line_span {
    const char *start;
    uint32_t length;
};

// The lines of a loaded configuration text (`size` bytes and the NUL behind them,
// as load_file gives it), in order, as start-up applies them, and the text left as
// it is.  A line ends at a line feed or at a NUL byte held by the file, and the walk
// ends when a line would start at the end of the bytes, so a final line feed makes
// no further line.  Each line's end is found only when the walk reaches it.
class cfg_line_spans {
public:
    cfg_line_spans(const char *text, uint32_t size) : next_(text), end_(text + size) {}
    cfg_line_spans(const cfg_line_spans &) = delete;
    cfg_line_spans &operator=(const cfg_line_spans &) = delete;

    // The next line, false after the last.
    [[nodiscard]] bool next(cfg_line_span *line);

private:
    const char *next_;
    const char *end_;
};

// What one line is to a scan that looks for the lines of one item, told from the
// line's bytes where they lie (no copy, nothing written): a line the grammar takes
// as nothing or as a pair, with the pair's name (it ends at its '=', white space
// before that kept), or one to parse in full.  Told only where split_cfg_line would
// give the same: anything out of the ordinary, a refused line among them, is left
// to it.
struct cfg_line_glance {
    enum { nothing, pair, parse } kind;
    const char *name; // of a pair
};

// The glance at the lines of one text, taken in order: each of the bytes that are
// rare in a configuration file ('#', '[', '"', '{', '}') is looked for once for all
// the lines up to where it next stands, not once a line, so that a scan of a file
// costs about one look for its line feeds and one for its ';'s.
class cfg_line_glancer {
public:
    cfg_line_glancer(const char *text, uint32_t size) : end_(text + size) {}
    cfg_line_glancer(const cfg_line_glancer &) = delete;
    cfg_line_glancer &operator=(const cfg_line_glancer &) = delete;

    // The glance at `line`, a line of the text that follows the lines glanced at
    // before.
    [[nodiscard]] cfg_line_glance at(const cfg_line_span &line);

    static constexpr uint32_t rare_count = 5;

private:
    const char *end_;
    // Where each rare byte stands next, or the end; none before the first look.
    const char *next_[rare_count] = {};
};

// The same lines, each made a NUL-terminated text in place for the grammar: its
// line feed becomes a NUL when the walk gives the line.
class cfg_lines {
public:
    cfg_lines(char *text, uint32_t size) : text_(text), spans_(text, size) {}
    cfg_lines(const cfg_lines &) = delete;
    cfg_lines &operator=(const cfg_lines &) = delete;

    // The next line, or none after the last.  The start of the line after it is
    // fixed before the caller gets this one, because parse_cfg_line writes NULs into
    // the line: its length afterwards no longer tells where the next one starts.
    [[nodiscard]] char *next();

private:
    char *text_;
    cfg_line_spans spans_;
};
