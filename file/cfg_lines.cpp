/*
 * Cuts a text into lines in place, then walks them.
 */
#include "file/line_grammar.h"

#include "platform/kernel_lib.h"

cfg_lines::cfg_lines(char *text, uint32_t size) : next_(text), end_(text + size)
{
    for (uint32_t i = 0; i < size; ++i)
        if (text[i] == '\n')
            text[i] = '\0';
}

char *cfg_lines::next()
{
    // After a last line without a line feed, next_ is end_ + 1, hence >=.
    if (next_ >= end_)
        return nullptr;
    char *const line = next_;
    next_ = line + strlen(line) + 1;
    return line;
}
