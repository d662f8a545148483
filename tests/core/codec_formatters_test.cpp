// SPDX-License-Identifier: GPL-2.0-only
// The six formatters: text of each type's bytes, read at any alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/codec/codec.h"

namespace {

// Checks the text that each formatter makes from raw item bytes, mostly through one table of
// values and expected texts. Each row is formatted from four neighbouring start positions into a
// marked buffer, and the returned pointer, the text and the byte behind its NUL are compared. Two
// further tests cover the length of long array texts and the way the string formatter cuts its
// output to the capacity. Word values are built in the processor's byte order, as the formatters
// read them.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// The type only labels a failure; the formatter is called through its pointer with the value's
// size as the item length.
struct format_case {
    const char *type;
    cfg_formatter formatter;
    std::vector<uint8_t> value;
    std::string text;
};

// Scalars are padded, with lowercase digits, while array elements are unpadded, with uppercase
// digits and braces around the list. An array without one whole element gives an empty text, not a
// pair of braces. A string ends at its first NUL or at the item's length, so "VLMR" needs no
// terminator in its four bytes.
const format_case cases[] = {
    {"CHAR", scfg_show_char, {0}, "0x00"},
    {"CHAR", scfg_show_char, {7}, "0x07"},
    {"CHAR", scfg_show_char, {255}, "0xff"},
    {"INT", scfg_show_int, words({1}), "0x00000001"},
    {"INT", scfg_show_int, words({0x2004}), "0x00002004"},
    {"INT", scfg_show_int, words({0xDEADBEEF}), "0xdeadbeef"},
    {"STRING", scfg_show_string, {'e', 't', 'h', '0', 0, 0, 0, 0}, "eth0"},
    {"STRING", scfg_show_string, {'a', 'b', 0, 'c', 'd', 0}, "ab"},
    {"STRING", scfg_show_string, {0, 0, 0, 0}, ""},
    {"STRING", scfg_show_string, {'V', 'L', 'M', 'R'}, "VLMR"},
    {"STRING", scfg_show_string, std::vector<uint8_t>(16, 'x'), "xxxxxxxxxxxxxxxx"},
    {"MAC", scfg_show_mac, {0xa0, 0xb1, 0xc2, 0x01, 0x7f, 0x80}, "a0:b1:c2:01:7f:80"},
    {"MAC", scfg_show_mac, {0, 0, 0, 0, 0, 0}, "00:00:00:00:00:00"},
    {"CHAR-ARRAY", scfg_show_char_array, {0x01, 0x07}, "{0x1,0x7}"},
    {"CHAR-ARRAY", scfg_show_char_array, {0xff, 0x10, 0x00}, "{0xFF,0x10,0x0}"},
    {"CHAR-ARRAY", scfg_show_char_array, {0xab}, "{0xAB}"},
    {"CHAR-ARRAY", scfg_show_char_array, {}, ""},
    {"INT-ARRAY", scfg_show_int_array, words({0xffffffff, 1, 0}), "{0xFFFFFFFF,0x1,0x0}"},
    {"INT-ARRAY", scfg_show_int_array, words({0xffffffff, 10, 0}), "{0xFFFFFFFF,0xA,0x0}"},
    {"INT-ARRAY", scfg_show_int_array, {1, 0, 0, 0, 2, 0}, "{0x1}"}, // 6 bytes: one word
    {"INT-ARRAY", scfg_show_int_array, {1, 2, 3}, ""},               // below one word
    {"INT-ARRAY", scfg_show_int_array, {}, ""},
};

TEST(CodecFormatters, TextOfEachTypeAtEveryAlignment)
{
    for (const format_case &c : cases) {
        // Four consecutive offsets meet every remainder modulo 4, so three of them put a 32-bit
        // word at an unaligned address.
        for (size_t offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\" at offset " +
                         std::to_string(offset));
            // The value alone on the heap at the offset, so a read beyond its
            // length is an AddressSanitizer report.
            std::vector<uint8_t> block(offset + c.value.size());
            std::copy(c.value.begin(), c.value.end(), block.begin() + offset);
            char dst[512];
            std::memset(dst, '#', sizeof(dst));
            const uint32_t length = static_cast<uint32_t>(c.value.size());
            EXPECT_EQ(c.formatter(dst, sizeof(dst), block.data() + offset, length), dst);
            EXPECT_EQ(std::string(dst), c.text);
            // For "0x07" the NUL is at index 4, so index 5 must still hold the marker.
            EXPECT_EQ(dst[c.text.size() + 1], '#'); // nothing written behind the NUL
        }
    }
}

TEST(CodecFormatters, LongestArraysOfTheCatalogueFitTheTraceBuffer)
{
    // As CHAR-ARRAY, 64 elements of 4 characters, 63 commas and 2 braces make 321. As INT-ARRAY,
    // the same bytes are 16 words of 10 characters, 15 commas and 2 braces, 177 in all.
    std::vector<uint8_t> value(64, 0xff);
    char dst[512];
    EXPECT_EQ(std::strlen(scfg_show_char_array(dst, sizeof(dst), value.data(), 64)), 321u);
    EXPECT_EQ(std::strlen(scfg_show_int_array(dst, sizeof(dst), value.data(), 64)), 177u);
}

TEST(CodecFormatters, StringStaysWithinTheCapacity)
{
    const uint8_t value[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char dst[8];
    std::memset(dst, '#', sizeof(dst));
    // Room for the item and its NUL is the caller's duty; less still gets a text.
    EXPECT_STREQ(scfg_show_string(dst, 5, value, sizeof(value)), "abcd");
    // A capacity of 5 covers four characters and the NUL at index 4, so index 5 lies just outside
    // it.
    EXPECT_EQ(dst[5], '#');
    EXPECT_STREQ(scfg_show_string(dst, 1, value, sizeof(value)), "");
    // The call before left a NUL here; the marker is put back to show that a capacity of 0 writes
    // nothing, not even a terminator.
    dst[0] = '#';
    scfg_show_string(dst, 0, value, sizeof(value));
    EXPECT_EQ(dst[0], '#');
}

} // namespace
