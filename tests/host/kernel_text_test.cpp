// SPDX-License-Identifier: GPL-2.0-only
// The host's kernel number and text helpers, held to the kernel behaviour that the
// store relies on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/seam/kernel_api.h"

namespace {

// A refused conversion reports its error and leaves the result as it was.
struct number_case {
    const char *text;
    // Base 0 lets the prefix choose: "0x1f" is read as hexadecimal, "017" as octal 15 and "255" as
    // decimal.
    unsigned int base;
    // Zero or a negative errno: -ERANGE for a well-formed number too large for the type, -EINVAL
    // for text that is not a number in the base.
    int status;
    // Refused rows hold 0 here, and that 0 is not compared with anything. The type is wide enough
    // for both the 8-bit and the 32-bit table.
    unsigned int value; // when accepted
};

// Makes a trace label that stays on one line: the text "7", newline becomes a quoted 7\n. Other
// control bytes pass through unchanged, and the text must not be null.
std::string shown(const char *text)
{
    std::string out = "\"";
    for (const char *c = text; *c; ++c)
        out += *c == '\n'   ? std::string("\\n")
               : *c == '\r' ? std::string("\\r")
                            : std::string(1, *c);
    return out + "\"";
}

TEST(KernelText, Kstrtou8Forms)
{
    // The limit is tested from both sides in three notations: 255, 0377 and 0xFf fit, while 256,
    // 0400 and 0x100 are all one too many. One final newline is accepted, a second is not.
    const number_case cases[] = {
        {"0x1f", 0, 0, 0x1f},    {"0X1F", 0, 0, 0x1f},     {"+0x1f", 0, 0, 0x1f},
        {"017", 0, 0, 15},       {"0377", 0, 0, 255},      {"0", 0, 0, 0},
        {"7\n", 0, 0, 7},        {"255", 0, 0, 255},       {"00", 0, 0, 0},
        {"0xFf", 0, 0, 255},     {"010", 10, 0, 10},       {"ff", 16, 0, 255},
        {"0xff", 16, 0, 255},    {"17", 8, 0, 15},         {"256", 0, -ERANGE, 0},
        {"0400", 0, -ERANGE, 0}, {"0x100", 0, -ERANGE, 0}, {"08", 0, -EINVAL, 0},
        {"0x", 0, -EINVAL, 0},   {"0X", 0, -EINVAL, 0},    {"0xg", 0, -EINVAL, 0},
        {"0x1g", 0, -EINVAL, 0}, {"-1", 0, -EINVAL, 0},    {" 7", 0, -EINVAL, 0},
        {"7 ", 0, -EINVAL, 0},   {"7\n\n", 0, -EINVAL, 0}, {"7\r", 0, -EINVAL, 0},
        {"\n", 0, -EINVAL, 0},   {"+", 0, -EINVAL, 0},     {"++1", 0, -EINVAL, 0},
        {"", 0, -EINVAL, 0},     {"1e2", 0, -EINVAL, 0},   {"0x", 16, -EINVAL, 0},
        {"8", 8, -EINVAL, 0},    {"a", 10, -EINVAL, 0},
    };
    for (const number_case &c : cases) {
        // The base belongs in the label because the same text can appear under two bases, as "0x"
        // does here.
        SCOPED_TRACE(shown(c.text) + " base " + std::to_string(c.base));
        // No accepted row yields 0xA5, so a result that was never stored cannot pass for a
        // converted one.
        uint8_t value = 0xA5;
        EXPECT_EQ(kstrtou8(c.text, c.base, &value), c.status);
        EXPECT_EQ(value, c.status == 0 ? c.value : 0xA5);
    }
}

TEST(KernelText, KstrtouintForms)
{
    // 037777777777 is 4294967295, the largest 32-bit value, and 040000000000 is 4294967296, the
    // first that does not fit.
    const number_case cases[] = {
        // Base 0, as the number parsers use it.
        {"4294967295", 0, 0, 0xffffffff},
        {"0xffffffff", 0, 0, 0xffffffff},
        {"037777777777", 0, 0, 0xffffffff},
        {"0X1234ABCD", 0, 0, 0x1234abcd},
        {"4294967296", 0, -ERANGE, 0},
        {"0x100000000", 0, -ERANGE, 0},
        {"040000000000", 0, -ERANGE, 0},
        {"18446744073709551616", 0, -ERANGE, 0}, // beyond 64 bits as well
        {"-1", 0, -EINVAL, 0},
        {"0x", 0, -EINVAL, 0},
        {"08", 0, -EINVAL, 0},
        // Base 10, as key resolution uses it: no prefixes, leading zeros mean nothing.
        {"007", 10, 0, 7},
        {"+5", 10, 0, 5},
        {"5\n", 10, 0, 5},
        {"0005\n", 10, 0, 5},
        {"580", 10, 0, 580},
        {"4294967295", 10, 0, 0xffffffff},
        {"0x5", 10, -EINVAL, 0},
        {"-1", 10, -EINVAL, 0},
        {" 5", 10, -EINVAL, 0},
        {"5 ", 10, -EINVAL, 0},
        {"1e2", 10, -EINVAL, 0},
        {"12abc", 10, -EINVAL, 0},
        {"+", 10, -EINVAL, 0},
        {"5\n\n", 10, -EINVAL, 0},
        {"", 10, -EINVAL, 0},
        {"API_VERSION", 10, -EINVAL, 0},
        {"4294967296", 10, -ERANGE, 0},
        {"99999999999999999999999", 10, -ERANGE, 0},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(shown(c.text) + " base " + std::to_string(c.base));
        // Refilled for each row, so a value stored by an earlier row cannot hide a missing or
        // unwanted store.
        unsigned int value = 0xA5A5A5A5;
        EXPECT_EQ(kstrtouint(c.text, c.base, &value), c.status);
        EXPECT_EQ(value, c.status == 0 ? c.value : 0xA5A5A5A5);
    }
}

TEST(KernelText, MacPtonForms)
{
    struct mac_case {
        const char *text;
        bool accepted;
    } cases[] = {
        {"a0:b1:c2:01:7f:80", true},
        {"A0:B1:C2:01:7F:80", true},
        {"a0:B1:c2:01:7F:80", true},
        {"a0:b1:c2:01:7f:80:66", true}, // only the first 17 characters count
        {"a0:b1:c2:01:7f:80 trailing", true},
        {"a0:b1:c2:01:7f:80\n", true},
        {"a0-b1-c2-01-7f-80", false},
        {"0:b1:c2:01:7f:80", false},
        {"a0:b1:c2:01:7f:8", false},
        {" a0:b1:c2:01:7f:80", false},
        {"a0:b1:c2:01:7f:8g", false},
        {"a0:b1:c2:01:7f::80", false},
        {"a0b1c2017f80", false},
        {"", false},
    };
    for (const mac_case &c : cases) {
        SCOPED_TRACE(shown(c.text));
        // Six bytes for the address and two behind it as guards.
        uint8_t mac[8];
        std::memset(mac, 0xEE, sizeof(mac));
        EXPECT_EQ(mac_pton(c.text, mac), c.accepted);
        const uint8_t expected[8] = {0xa0, 0xb1, 0xc2, 0x01, 0x7f, 0x80, 0xEE, 0xEE};
        const uint8_t untouched[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        // Comparing all eight bytes catches a write past the sixth. It also catches a partial
        // store on refusal: "a0:b1:c2:01:7f:8g" has five good bytes before the bad digit, yet none
        // may be written.
        EXPECT_EQ(std::memcmp(mac, c.accepted ? expected : untouched, sizeof(mac)), 0);
    }
}

TEST(KernelText, StrimAndSkipSpacesUseTheKernelWhiteSpace)
{
    // Some literals are split after a hex escape because the escape would otherwise take the
    // following 7 as another digit.
    struct trim_case {
        const char *text;
        const char *skipped; // skip_spaces: the text from the first non-blank
        const char *trimmed; // strim: also without trailing blanks
    } cases[] = {
        {"", "", ""},
        {"x", "x", "x"},
        {" \t\n\v\f\rx y\r\f\v\n\t ", "x y\r\f\v\n\t ", "x y"},
        {"\xA0"
         "7\xA0",
         "7\xA0", "7"}, // the Latin-1 no-break space is a blank
        {" \xA0 ", "", ""},
        {"\x85"
         "7\x1c",
         "\x85"
         "7\x1c",
         "\x85"
         "7\x1c"}, // not blanks to the kernel
        {"\b7", "\b7", "\b7"},
    };
    for (const trim_case &c : cases) {
        SCOPED_TRACE(shown(c.text));
        // strim writes into its argument, so each row gets a writable copy. skip_spaces is checked
        // first, while the trailing blanks are still there.
        std::string buffer = c.text;
        EXPECT_STREQ(skip_spaces(buffer.c_str()), c.skipped);
        char *const start = buffer.data();
        char *const trimmed = strim(start);
        EXPECT_STREQ(trimmed, c.trimmed);
        // strim ends the text in place, within the same buffer.
        EXPECT_GE(trimmed, start);
        // size() still gives the original length after strim has put an earlier terminator in the
        // buffer, so this bound is the original end.
        EXPECT_LE(trimmed + std::strlen(trimmed), start + buffer.size());
    }
}

TEST(KernelText, StrreplaceReplacesEveryOccurrenceAndGivesTheEnd)
{
    char text[] = "1,,2 ,3,";
    char *const end = strreplace(text, ',', '\0');
    // The end is that of the original eight characters. Searching for it afterwards would stop at
    // offset 1, where the first comma became a terminator.
    EXPECT_EQ(end, text + sizeof(text) - 1);
    // All nine bytes are compared, as a string comparison would stop after the "1". The literal is
    // split so that \0 and a following digit do not merge into one octal escape.
    EXPECT_EQ(std::memcmp(text,
                          "1\0\0"
                          "2 \0"
                          "3\0",
                          sizeof(text)),
              0);

    char other[] = "a.b.c";
    // This call also makes the replacement that the next check reads.
    EXPECT_EQ(strreplace(other, '.', '/'), other + 5);
    EXPECT_STREQ(other, "a/b/c");
}

} // namespace
