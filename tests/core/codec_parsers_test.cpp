// SPDX-License-Identifier: GPL-2.0-only
// The CHAR, INT, STRING and MAC parsers: accepted and refused texts, and exactly
// which bytes of the output area they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/codec/codec.h"
#include "tests/support/store_fixture.h"

namespace {

constexpr uint8_t untouched = 0xEE;

// A scratch area the size of the real one, filled with a marker so that every
// byte a parser writes shows.  Heap-allocated to the byte: a write past its end is
// an AddressSanitizer report.
struct scratch {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(scfg_scratch_size, untouched);

    uint8_t *get() { return bytes.data(); }
    // The bytes from `from` up to the first marker byte.
    std::vector<uint8_t> written(size_t from = 0) const
    {
        size_t end = from;
        while (end < bytes.size() && bytes[end] != untouched)
            ++end;
        return {bytes.begin() + from, bytes.begin() + end};
    }
    bool untouched_from(size_t from) const
    {
        for (size_t i = from; i < bytes.size(); ++i)
            if (bytes[i] != untouched)
                return false;
        return true;
    }
};

std::string printable(const char *text)
{
    std::string out;
    for (const char *c = text; *c; ++c)
        out += *c == '\n'   ? std::string("\\n")
               : *c == '\r' ? std::string("\\r")
                            : std::string(1, *c);
    return "\"" + out + "\"";
}

// Parsers print nothing, whatever they are given: the caller reports a refusal.
class CodecParsers : public test_support::store_test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(host_log::take().empty());
        store_test::TearDown();
    }
};

// The number and MAC parsers wrap the kernel's helpers, whose forms the kernel-text
// tests hold; what the wrappers add is their base (0: the prefix decides), how many
// bytes they write and where, and that a refusal writes nothing.
struct number_case {
    const char *text;
    bool accepted;
    uint32_t value;
};

TEST_F(CodecParsers, CharTakesAnyBaseAndWritesOneByte)
{
    const number_case cases[] = {
        {"0x1f", true, 0x1f}, {"017", true, 15}, {"255", true, 255},
        {"256", false, 0},    {"08", false, 0},  {"x", false, 0},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(printable(c.text));
        scratch out;
        ASSERT_EQ(parse_char(c.text, out.get()), c.accepted ? 0 : -1);
        if (c.accepted) {
            EXPECT_EQ(out.bytes[0], c.value);
        }
        EXPECT_TRUE(out.untouched_from(c.accepted ? 1 : 0));
    }
}

TEST_F(CodecParsers, IntTakesAnyBaseAndWritesFourBytesAtAnyPosition)
{
    const number_case cases[] = {
        {"0X1234ABCD", true, 0x1234abcd},
        {"037777777777", true, 0xffffffff},
        {"4294967295", true, 0xffffffff},
        {"4294967296", false, 0},
        {"-1", false, 0},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(printable(c.text));
        // At an odd position, as INT values lie in the packed pool.
        scratch out;
        ASSERT_EQ(parse_int(c.text, out.get() + 1), c.accepted ? 0 : -1);
        EXPECT_EQ(out.bytes[0], untouched);
        if (c.accepted) {
            uint32_t word;
            std::memcpy(&word, out.get() + 1, sizeof(word));
            EXPECT_EQ(word, c.value);
        }
        EXPECT_TRUE(out.untouched_from(c.accepted ? 5 : 1));
    }
}

TEST_F(CodecParsers, IntIsStoredInTheProcessorByteOrder)
{
    scratch out;
    ASSERT_EQ(parse_int("0x11223344", out.get()), 0);
    const uint32_t expected = 0x11223344;
    EXPECT_EQ(std::memcmp(out.get(), &expected, 4), 0);
}

TEST_F(CodecParsers, StringCopiesTheTextWithoutItsNul)
{
    const char *const texts[] = {"hello world", "  quoted \"as is\"  ", "VLMR", "x"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        scratch out;
        ASSERT_EQ(parse_string(text, out.get()), 0);
        const std::vector<uint8_t> written = out.written();
        EXPECT_EQ(std::string(written.begin(), written.end()), text);
        EXPECT_TRUE(out.untouched_from(std::strlen(text)));
    }

    scratch empty;
    EXPECT_EQ(parse_string("", empty.get()), 0);
    EXPECT_TRUE(empty.untouched_from(0));
}

TEST_F(CodecParsers, StringKeepsWhatFitsTheScratchBuffer)
{
    constexpr size_t full = scfg_scratch_size;
    for (size_t length : {full - 1, full, full + 1, 4 * full}) {
        SCOPED_TRACE(length);
        std::string text(length, 'a');
        text[0] = 'b';
        scratch out;
        ASSERT_EQ(parse_string(text.c_str(), out.get()), 0);
        const size_t kept = std::min<size_t>(length, scfg_scratch_size);
        EXPECT_EQ(out.written(), std::vector<uint8_t>(text.begin(), text.begin() + kept));
    }
}

TEST_F(CodecParsers, MacWritesSixBytes)
{
    struct mac_case {
        const char *text;
        std::vector<uint8_t> bytes; // empty: refused
    } cases[] = {
        {"aa:bB:cc:dd:ee:ff", {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
        {"00:11:22:33:44:55:66", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"00-11-22-33-44-55", {}},
    };
    for (const mac_case &c : cases) {
        SCOPED_TRACE(printable(c.text));
        scratch out;
        ASSERT_EQ(scfg_parse_mac(c.text, out.get() + 1), c.bytes.empty() ? -1 : 0);
        EXPECT_EQ(out.bytes[0], untouched);
        EXPECT_EQ(
            std::vector<uint8_t>(out.bytes.begin() + 1, out.bytes.begin() + 1 + c.bytes.size()),
            c.bytes);
        EXPECT_TRUE(out.untouched_from(1 + c.bytes.size()));
    }
}

TEST_F(CodecParsers, EveryParserRefusesAMissingTextOrOutputArea)
{
    const auto live = host_faults::live_allocations();
    for (const parse_pair &row : parse_pairs) {
        SCOPED_TRACE(row.keyword);
        scratch out;
        EXPECT_EQ(row.parser(nullptr, out.get()), -1);
        EXPECT_EQ(row.parser("1", nullptr), -1);
        EXPECT_TRUE(out.untouched_from(0));
    }
    EXPECT_EQ(host_faults::live_allocations(), live);
}

} // namespace
