// SPDX-License-Identifier: GPL-2.0-only
// CHAR-ARRAY and INT-ARRAY: comma-separated numbers, each in the base-0 form of the
// CHAR and INT parsers, with white space allowed around each element.
#include "core/codec/codec.h"
#include "core/seam/kernel_block.h"
#include "core/seam/kernel_lib.h"

namespace {

[[nodiscard]] int convert(const char *element, uint8_t *value)
{
    return kstrtou8(element, 0, value);
}

[[nodiscard]] int convert(const char *element, unsigned int *value)
{
    return kstrtouint(element, 0, value);
}

// There is always one element more than there are commas; empty ones count.
uint32_t element_count(const char *text)
{
    uint32_t count = 1;
    for (const char *comma = strchr(text, ','); comma; comma = strchr(comma + 1, ','))
        ++count;
    return count;
}

template <typename Element> int parse_array(const char *text, void *out)
{
    if (!text || !out)
        return -1;
    // A text with more elements than the scratch buffer holds (512 bytes, 128
    // words) is refused before anything is written: no item holds more than 64
    // bytes, so such a text can only be a mistake, and a parser never writes past
    // the scratch buffer.
    const uint32_t count = element_count(text);
    if (count > scfg_scratch_size / sizeof(Element))
        return -1;

    // The parser's private copy of the text, freed on every way out.
    kernel_block copy(scfg_kstrdup(text));
    if (!copy)
        return parse_out_of_memory;
    strreplace(copy.get(), ',', '\0');

    auto *const bytes = static_cast<uint8_t *>(out);
    char *piece = copy.get();
    for (uint32_t i = 0; i < count; ++i) {
        // The next piece starts behind this one's NUL; strim may shorten this one.
        char *const next = piece + strlen(piece) + 1;
        Element value;
        if (convert(strim(piece), &value) != 0)
            return -1;
        // Words land at any alignment, as bytes in the processor's byte order.
        memcpy(bytes + i * sizeof(Element), &value, sizeof(Element));
        piece = next;
    }
    return 0;
}

} // namespace

int parse_char_array(const char *text, void *out)
{
    return parse_array<uint8_t>(text, out);
}

int parse_int_array(const char *text, void *out)
{
    return parse_array<unsigned int>(text, out);
}
