// SPDX-License-Identifier: GPL-2.0-only
// The kernel's number and text helpers, as the core relies on them: the kernel's
// own character classes (not the C library's locale), its base rules for numbers,
// and nothing written on failure.
#include "core/seam/kernel_api.h"

#include <cerrno>
#include <cstring>

namespace {

// The kernel's white space: the C locale's six (tab, line feed, vertical tab, form
// feed, carriage return and blank) and the Latin-1 no-break space.
bool is_kernel_space(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0xA0;
}

// The value of a digit in bases up to 16, or 16 for anything else.
unsigned int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned int>(c - 'A' + 10);
    return 16;
}

bool is_hex_digit(char c)
{
    return digit_value(c) < 16;
}

bool is_hex_prefix(const char *s)
{
    return s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && is_hex_digit(s[2]);
}

// One unsigned number no larger than `max`: an optional '+', the digits of the base
// (base 0: "0x" and a hex digit for 16, a leading '0' for 8, else 10), then at most
// one newline.  0 with *res set, or -EINVAL / -ERANGE with *res untouched.
int parse_unsigned(const char *s, unsigned int base, unsigned long long max,
                   unsigned long long *res)
{
    if (*s == '+')
        ++s;
    if (base == 0)
        base = is_hex_prefix(s) ? 16 : s[0] == '0' ? 8 : 10;
    if (base < 2 || base > 16)
        return -EINVAL;
    if (base == 16 && is_hex_prefix(s))
        s += 2;

    unsigned long long value = 0;
    bool overflow = false;
    const char *digits = s;
    for (unsigned int d; (d = digit_value(*s)) < base; ++s) {
        // Digits past an overflow are still taken: the text is then out of range
        // rather than malformed.
        unsigned long long next;
        if (__builtin_mul_overflow(value, base, &next) || __builtin_add_overflow(next, d, &next))
            overflow = true;
        value = next;
    }
    if (overflow)
        return -ERANGE;
    if (s == digits)
        return -EINVAL;
    if (*s == '\n')
        ++s;
    if (*s != '\0')
        return -EINVAL;
    if (value > max)
        return -ERANGE;
    *res = value;
    return 0;
}

} // namespace

int kstrtouint(const char *s, unsigned int base, unsigned int *res)
{
    unsigned long long value;
    const int status = parse_unsigned(s, base, 0xFFFFFFFFULL, &value);
    if (status == 0)
        *res = static_cast<unsigned int>(value);
    return status;
}

int kstrtou8(const char *s, unsigned int base, uint8_t *res)
{
    unsigned long long value;
    const int status = parse_unsigned(s, base, 0xFFULL, &value);
    if (status == 0)
        *res = static_cast<uint8_t>(value);
    return status;
}

bool mac_pton(const char *s, uint8_t *mac)
{
    // "xx:xx:xx:xx:xx:xx": the first 17 characters decide, the rest is not looked at.
    constexpr size_t text_length = 17;
    if (std::strlen(s) < text_length)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const char *pair = s + 3 * i;
        if (!is_hex_digit(pair[0]) || !is_hex_digit(pair[1]))
            return false;
        if (i < 5 && pair[2] != ':')
            return false;
    }
    for (size_t i = 0; i < 6; ++i)
        mac[i] = static_cast<uint8_t>(digit_value(s[3 * i]) << 4 | digit_value(s[3 * i + 1]));
    return true;
}

char *skip_spaces(const char *str)
{
    while (is_kernel_space(*str))
        ++str;
    return const_cast<char *>(str);
}

char *strim(char *s)
{
    size_t size = std::strlen(s);
    // Eight blanks at a time first: the configuration file's names are padded with
    // them to a column.
    while (size >= 8 && std::memcmp(s + size - 8, "        ", 8) == 0)
        size -= 8;
    while (size > 0 && is_kernel_space(s[size - 1]))
        --size;
    s[size] = '\0';
    return skip_spaces(s);
}

char *strreplace(char *s, char old, char new_char)
{
    // Every occurrence is replaced, also with new_char NUL: the walk ends at the
    // text's original end, which is what the result points at.
    for (; *s; ++s)
        if (*s == old)
            *s = new_char;
    return s;
}
