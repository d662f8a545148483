// SPDX-License-Identifier: GPL-2.0-only
// The CHAR-ARRAY and INT-ARRAY parsers: element syntax, the scratch buffer's
// limits, and the private copy of the text freed on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "tests/support/store_fixture.h"
#include "vuzarad/scfg.h"

namespace {

// Runs the CHAR-ARRAY and INT-ARRAY parsers on element lists and checks both the return code and
// the exact bytes they leave in the output. The fixture gives each test a heap buffer filled with
// a marker byte, so a changed byte shows how far a parser wrote. A test that parses more than once
// refills the buffer wherever leftovers would blur the next check. On teardown the fixture also
// demands an empty log and an unchanged count of live allocations, which covers refusals and
// failed allocations as well as successes.
constexpr uint8_t untouched = 0xEE;

class CodecArrays : public test_support::store_test {
protected:
    void SetUp() override
    {
        // The baseline is taken after the base set-up, and TearDown compares it before the base
        // tear-down, so what the base class does in either falls outside the leak check.
        store_test::SetUp();
        live_ = host_faults::live_allocations();
    }
    void TearDown() override
    {
        // Parsers print nothing and keep nothing.
        EXPECT_TRUE(host_log::take().empty());
        EXPECT_EQ(host_faults::live_allocations(), live_);
        store_test::TearDown();
    }

    // Exactly the scratch buffer's size on the heap: ASan reports any byte past it.
    std::vector<uint8_t> out_ = std::vector<uint8_t>(scfg_scratch_size, untouched);

    std::vector<uint8_t> written(size_t count) const
    {
        // The count must not exceed the buffer's size, as the range is copied without a check.
        return {out_.begin(), out_.begin() + count};
    }
    bool untouched_from(size_t from) const
    {
        // A written byte equal to the marker would pass as untouched, so no expected value in
        // these tests contains 0xEE.
        for (size_t i = from; i < out_.size(); ++i)
            if (out_[i] != untouched)
                return false;
        return true;
    }

private:
    decltype(host_faults::live_allocations()) live_{};
};

std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t at = 0;
    for (uint32_t v : values) {
        // Copied in the processor's byte order, the order in which INT-ARRAY elements are expected
        // in the output.
        std::memcpy(bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}

std::string elements(size_t count, const char *element)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // Commas go only between elements, since a trailing one would make the list refused: three
        // elements of "1" give "1,1,1".
        if (i)
            text += ',';
        text += element;
    }
    return text;
}

TEST_F(CodecArrays, CharArrayAcceptedForms)
{
    // Each element picks its own base from its prefix, so "0x1,017,9" gives 1, 15 and 9. The
    // literal with 0xA0 is split in two because a hex escape takes every hex digit after it and
    // would swallow the 5.
    struct accepted {
        const char *text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"1, 2 ,3", {1, 2, 3}},
        {"\t1,2\n", {1, 2}},
        {" \t\n\v\f\r5\r\f\v\n\t ", {5}},
        {"\xA0"
         "5\xA0,6",
         {5, 6}},
        {"0x1,017,9", {0x01, 0x0f, 0x09}},
        {"0xFF,0x10,0x0", {0xff, 0x10, 0x00}},
        {"+1,255", {1, 255}},
        {"0", {0}},
    };
    for (const accepted &c : cases) {
        SCOPED_TRACE(c.text);
        // Without the refill, the third byte of "1, 2 ,3" would remain and fail the check on the
        // two-element row after it.
        std::fill(out_.begin(), out_.end(), untouched);
        ASSERT_EQ(parse_char_array(c.text, out_.data()), 0);
        EXPECT_EQ(written(c.bytes.size()), c.bytes);
        EXPECT_TRUE(untouched_from(c.bytes.size()));
    }
}

TEST_F(CodecArrays, CharArrayRefusedForms)
{
    // Among these, 256 is one above a byte's range, 08 has a digit that octal lacks, and 0x has no
    // digits after its prefix. Braces are refused too, so they must be gone before the text
    // reaches the parser.
    const char *const cases[] = {
        "", ",", "1,,2", "1,2,", ",1", "1 2", "255,256", "{1,2}", "1;2", "-1", "1,0x", "1,08",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_char_array(text, out_.data()), -1);
    }
}

TEST_F(CodecArrays, IntArrayForms)
{
    std::fill(out_.begin(), out_.end(), untouched);
    // At an odd position, as INT-ARRAY values lie in the packed pool.
    ASSERT_EQ(parse_int_array(" 0x10 , 020 , 16 ", out_.data() + 1), 0);
    // Three words written from offset 1 fill bytes 1 to 12, so byte 0 and everything from byte 13
    // must keep the marker.
    EXPECT_EQ(out_[0], untouched);
    EXPECT_EQ(std::vector<uint8_t>(out_.begin() + 1, out_.begin() + 13), words({16, 16, 16}));
    EXPECT_TRUE(untouched_from(13));

    // No refill here: two words overwrite bytes 0 to 7 and only those are compared.
    ASSERT_EQ(parse_int_array("4294967295,0X1234ABCD\n", out_.data()), 0);
    EXPECT_EQ(written(8), words({0xffffffff, 0x1234abcd}));

    for (const char *text : {"4294967295,4294967296", "", "1,", "1 2", "0x100000000", "-1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_int_array(text, out_.data()), -1);
    }
}

TEST_F(CodecArrays, ElementsBeforeARefusedOneMayStayButAreNotUsed)
{
    // The parse stops at the first bad element; the elements converted before it
    // are the caller's to discard.
    EXPECT_EQ(parse_char_array("1,2,x,4", out_.data()), -1);
    // Bytes 0 and 1 are left unchecked on purpose; the bad third element and the valid 4 after it
    // must write nothing.
    EXPECT_TRUE(untouched_from(2));
}

TEST_F(CodecArrays, ElementCountsUpToTheScratchBufferAreAccepted)
{
    const std::string chars = elements(scfg_scratch_size, "0xA5");
    ASSERT_EQ(parse_char_array(chars.c_str(), out_.data()), 0);
    EXPECT_EQ(out_, std::vector<uint8_t>(scfg_scratch_size, 0xA5));

    // Four equal bytes per word make the expected content the same in either byte order. The
    // comparison with a full buffer holds only if the scratch size is a multiple of 4.
    const std::string ints = elements(scfg_scratch_size / 4, "0xA5A5A5A5");
    std::fill(out_.begin(), out_.end(), untouched);
    ASSERT_EQ(parse_int_array(ints.c_str(), out_.data()), 0);
    EXPECT_EQ(out_, std::vector<uint8_t>(scfg_scratch_size, 0xA5));
}

TEST_F(CodecArrays, MoreElementsThanTheScratchBufferHoldsAreRefusedUnwritten)
{
    const std::string chars = elements(scfg_scratch_size + 1, "1");
    EXPECT_EQ(parse_char_array(chars.c_str(), out_.data()), -1);
    const std::string ints = elements(scfg_scratch_size / 4 + 1, "1");
    EXPECT_EQ(parse_int_array(ints.c_str(), out_.data()), -1);
    // One check serves both refusals, since neither call may have written a byte.
    EXPECT_TRUE(untouched_from(0));
    // Refused before the copy is made.
    EXPECT_EQ(host_faults::calls(host_faults::call::allocation), 0u);
}

TEST_F(CodecArrays, NoMemoryForTheCopySaysSoAndLeaksNothing)
{
    for (cfg_parser parser : {parse_char_array, parse_int_array}) {
        std::fill(out_.begin(), out_.end(), untouched);
        // Armed just before the call, so that the allocation that fails is the parser's own and
        // not one made by the test.
        host_faults::fail_nth(host_faults::call::allocation, 1);
        EXPECT_EQ(parser("1,2,3", out_.data()), parse_out_of_memory);
        EXPECT_TRUE(untouched_from(0));
        host_faults::reset();
        // The next allocation succeeds again.
        EXPECT_EQ(parser("1,2,3", out_.data()), 0);
    }
}

} // namespace
