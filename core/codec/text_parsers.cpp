// SPDX-License-Identifier: GPL-2.0-only
// STRING and MAC: texts taken as they stand.
#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

int parse_string(const char *text, void *out)
{
    if (!text || !out)
        return -1;
    // The characters without their NUL: the zero-filled scratch buffer terminates a
    // text shorter than the item.  A text longer than the scratch buffer keeps the
    // 512 characters that fit; no item is longer than 64 bytes, so the caller drops
    // the rest anyway.
    size_t count = strlen(text);
    if (count > scfg_scratch_size)
        count = scfg_scratch_size;
    memcpy(out, text, count);
    return 0;
}

int scfg_parse_mac(const char *text, void *out)
{
    if (!text || !out)
        return -1;
    uint8_t mac[6];
    if (!mac_pton(text, mac))
        return -1;
    memcpy(out, mac, sizeof(mac));
    return 0;
}
