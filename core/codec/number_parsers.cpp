// SPDX-License-Identifier: GPL-2.0-only
// CHAR and INT: one number in the kernel's base-0 form ("0x.." hex, "0.." octal,
// decimal; one optional '+'; one optional trailing newline).
#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

int parse_char(const char *text, void *out)
{
    if (!text || !out)
        return -1;
    uint8_t byte;
    if (kstrtou8(text, 0, &byte) != 0)
        return -1;
    memcpy(out, &byte, sizeof(byte));
    return 0;
}

int parse_int(const char *text, void *out)
{
    if (!text || !out)
        return -1;
    unsigned int word;
    if (kstrtouint(text, 0, &word) != 0)
        return -1;
    // The output may be any byte of a packed buffer: the word goes in as bytes, in
    // the processor's byte order.
    memcpy(out, &word, sizeof(word));
    return 0;
}
