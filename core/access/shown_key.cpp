// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/shown_key.h"

#include "core/registry/name_index.h"

static_assert(sizeof("CFG_ID_") - 1 + name_index::max_length <= scfg_key_shown_bytes,
              "every key that names an item is shown whole");

shown_key show_key(const char *key)
{
    static constexpr char hex[] = "0123456789abcdef";
    shown_key shown;
    char *out = shown.text;
    uint32_t n = 0;
    for (; n < scfg_key_shown_bytes && key[n]; ++n) {
        const auto byte = static_cast<uint8_t>(key[n]);
        if (byte >= 0x20 && byte < 0x7f) {
            *out++ = static_cast<char>(byte);
        } else if (byte == '\n') {
            *out++ = '\\';
            *out++ = 'n';
        } else {
            *out++ = '\\';
            *out++ = 'x';
            *out++ = hex[byte >> 4];
            *out++ = hex[byte & 0xf];
        }
    }
    if (n == scfg_key_shown_bytes && key[n])
        for (int dot = 0; dot < 3; ++dot)
            *out++ = '.';
    *out = '\0';
    return shown;
}
