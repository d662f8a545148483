// SPDX-License-Identifier: GPL-2.0-only
// What the tool reads of a file it is handed: never more than a stated bound,
// never by blocking on something that is no file, and the system's reason when it
// cannot.
#pragma once

#include <cstddef>
#include <string>

// The largest configuration file and device-tree blob the tool reads: a board's
// file is a few kilobytes; a hostile one must not take the tool's memory.
constexpr size_t input_bound = 16u << 20;
constexpr const char *input_bound_words = "16 MiB";

// What sits at a path, as the tool treats it.
enum class input_kind {
    missing,   // nothing there
    regular,   // a regular file: read by start-up and rewritten by writes
    stream,    // a pipe, FIFO or socket: read to its end by commands that only read
    other,     // a directory, a device node: refused
};

struct input_read {
    input_kind kind = input_kind::missing;
    std::string bytes; // all of it, when `why` is empty
    std::string why;   // why it was not read: the system's reason, or the bound
    unsigned mode = 0; // the permission bits of what was opened
};

// Opens `path` ("-" is standard input) without blocking, and reads all of it when
// it is a regular file or a stream and holds at most `bound` bytes.  A regular
// file larger than the bound is refused before a byte is read; a stream is refused
// when it gives more.
input_read read_bounded(const std::string &path, size_t bound = input_bound);

// What sits at `path`, without opening it (a link is followed); the system's
// reason in `why` when it cannot be told.
input_kind kind_of(const std::string &path, std::string *why = nullptr);

// "a directory", "a character device", ...: what `path` is when it is no regular
// file.
std::string kind_words(const std::string &path);
