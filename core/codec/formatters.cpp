// SPDX-License-Identifier: GPL-2.0-only
// Value bytes to text.  Values lie packed in the pool, so a word may start at any
// byte: every word is read by a byte copy, in the processor's byte order.
#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "core/registry/text.h"

static_assert(sizeof(unsigned int) == 4, "an INT is one 32-bit word");

namespace {

unsigned int word_at(const uint8_t *bytes)
{
    unsigned int word;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

// "{0x1,0x7}": each element as "0x%X,", then the last ',' becomes the closing
// brace.  Without elements no ',' is written, and the text is empty.
template <typename Element>
char *show_array(char *dst, const uint8_t *value, uint32_t count,
                 Element (*element)(const uint8_t *))
{
    if (count == 0) {
        dst[0] = '\0';
        return dst;
    }
    char *at = dst;
    *at++ = '{';
    for (uint32_t i = 0; i < count; ++i)
        at += sprintf(at, "0x%X,", static_cast<unsigned int>(element(value + i * sizeof(Element))));
    at[-1] = '}';
    return dst;
}

uint8_t byte_at(const uint8_t *bytes)
{
    return *bytes;
}

} // namespace

char *scfg_show_char(char *dst, uint32_t, const uint8_t *value, uint32_t)
{
    sprintf(dst, "0x%02x", static_cast<unsigned int>(value[0]));
    return dst;
}

char *scfg_show_int(char *dst, uint32_t, const uint8_t *value, uint32_t)
{
    sprintf(dst, "0x%08x", word_at(value));
    return dst;
}

char *scfg_show_string(char *dst, uint32_t capacity, const uint8_t *value, uint32_t length)
{
    // A text that fills its item has no NUL within it: never read past the item.
    // The caller gives room for the item and a NUL; a smaller capacity still gets
    // a terminated text, cut to fit, and no capacity at all gets nothing.
    if (capacity == 0)
        return dst;
    const uint32_t count =
        scfg_text::bounded_length(value, length < capacity - 1 ? length : capacity - 1);
    memcpy(dst, value, count);
    dst[count] = '\0';
    return dst;
}

char *scfg_show_mac(char *dst, uint32_t, const uint8_t *value, uint32_t)
{
    sprintf(dst, "%02x:%02x:%02x:%02x:%02x:%02x", static_cast<unsigned int>(value[0]),
            static_cast<unsigned int>(value[1]), static_cast<unsigned int>(value[2]),
            static_cast<unsigned int>(value[3]), static_cast<unsigned int>(value[4]),
            static_cast<unsigned int>(value[5]));
    return dst;
}

char *scfg_show_char_array(char *dst, uint32_t, const uint8_t *value, uint32_t length)
{
    return show_array<uint8_t>(dst, value, length, byte_at);
}

char *scfg_show_int_array(char *dst, uint32_t, const uint8_t *value, uint32_t length)
{
    // A remainder of 1 to 3 bytes is no element.
    return show_array<unsigned int>(dst, value, length / 4, word_at);
}
