// SPDX-License-Identifier: GPL-2.0-only
// The text helpers of the core, constexpr so that the catalogue's compile-time
// checks and the code that runs share one definition.  None reads a byte past the
// NUL that ends a text.
#pragma once

#include <cstdint>

namespace scfg_text {

// Whether `text` begins with `prefix`.  The comparison stops at the first
// difference, so a text shorter than the prefix is not read past its end.
constexpr bool begins_with(const char *text, const char *prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

// The count of bytes before the first NUL among the first `limit` bytes, or
// `limit`: the length of a text that may fill its item without a NUL.
constexpr uint32_t bounded_length(const uint8_t *bytes, uint32_t limit)
{
    uint32_t n = 0;
    while (n < limit && bytes[n] != 0)
        ++n;
    return n;
}

// The byte order of names, as unsigned bytes, like strcmp: the order of the
// catalogue and of the name search.
constexpr int compare_names(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

constexpr uint32_t length(const char *text)
{
    uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace scfg_text
