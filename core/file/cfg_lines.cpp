// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/line_grammar.h"

#include "core/seam/kernel_lib.h"

bool cfg_line_spans::next(cfg_line_span *line)
{
    if (next_ >= end_)
        return false;
    // strchr stops at a NUL as well, and the NUL behind the text's bytes stops it at
    // the end at the latest: no line feed found means that a NUL ends the line.
    const char *const line_feed = strchr(next_, '\n');
    const uint32_t length =
        line_feed ? static_cast<uint32_t>(line_feed - next_) : static_cast<uint32_t>(strlen(next_));
    line->start = next_;
    line->length = length;
    next_ += length + 1;
    return true;
}

char *cfg_lines::next()
{
    cfg_line_span span;
    if (!spans_.next(&span))
        return nullptr;
    char *const line = text_ + (span.start - text_);
    line[span.length] = '\0';
    return line;
}
