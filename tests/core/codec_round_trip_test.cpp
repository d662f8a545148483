// SPDX-License-Identifier: GPL-2.0-only
// Parse then format, per value type: the text a formatter gives is one its parser
// takes back to the same bytes (after the line grammar's removal of braces), for
// sample texts and for every default of the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/codec/codec.h"
#include "tests/support/store_fixture.h"

namespace {

struct sample {
    std::string text;      // as a configuration file may hold it
    std::string canonical; // as the formatter writes it
};

struct char_type {
    static constexpr cfg_parser parser = parse_char;
    static constexpr uint32_t length = 1;
    static std::vector<sample> samples()
    {
        return {{"7", "0x07"}, {"0x1f", "0x1f"}, {"0377", "0xff"}, {"0", "0x00"}, {"9\n", "0x09"}};
    }
};

struct int_type {
    static constexpr cfg_parser parser = parse_int;
    static constexpr uint32_t length = 4;
    static std::vector<sample> samples()
    {
        return {{"8196", "0x00002004"},
                {"0XDEADBEEF", "0xdeadbeef"},
                {"037777777777", "0xffffffff"},
                {"+1", "0x00000001"}};
    }
};

struct string_type {
    static constexpr cfg_parser parser = parse_string;
    static constexpr uint32_t length = 16;
    static std::vector<sample> samples()
    {
        return {{"eth0", "eth0"},
                {"hello world", "hello world"},
                {"", ""},
                {"0123456789abcdef", "0123456789abcdef"},          // fills the item, no NUL
                {"0123456789abcdefOVERFLOW", "0123456789abcdef"}}; // cut to the item
    }
};

struct mac_type {
    static constexpr cfg_parser parser = scfg_parse_mac;
    static constexpr uint32_t length = 6;
    static std::vector<sample> samples()
    {
        return {{"A0:B1:C2:01:7F:80", "a0:b1:c2:01:7f:80"},
                {"00:1a:7e:00:00:01 rest", "00:1a:7e:00:00:01"}};
    }
};

struct char_array_type {
    static constexpr cfg_parser parser = parse_char_array;
    static constexpr uint32_t length = 4;
    static std::vector<sample> samples()
    {
        return {{"1, 2 ,3", "{0x1,0x2,0x3,0x0}"},
                {"255,0x10,0,017", "{0xFF,0x10,0x0,0xF}"},
                {"1,2,3,4,5,6", "{0x1,0x2,0x3,0x4}"}};
    }
};

struct int_array_type {
    static constexpr cfg_parser parser = parse_int_array;
    static constexpr uint32_t length = 12;
    static std::vector<sample> samples()
    {
        return {{" 0x10 , 020 , 16 ", "{0x10,0x10,0x10}"},
                {"4294967295,10", "{0xFFFFFFFF,0xA,0x0}"}};
    }
};

std::string without_braces(const std::string &text)
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        return text.substr(1, text.size() - 2);
    return text;
}

// The item's bytes after a text was applied: the parser's output in the zeroed
// scratch buffer, cut to the item's length.  Empty when the parser refused.
std::vector<uint8_t> applied(cfg_parser parser, const std::string &text, uint32_t length)
{
    std::vector<uint8_t> scratch(scfg_scratch_size, 0);
    if (parser(text.c_str(), scratch.data()) != 0)
        return {};
    return {scratch.begin(), scratch.begin() + length};
}

template <typename T> class CodecRoundTrip : public test_support::bound_pool_test {
};

using value_types =
    ::testing::Types<char_type, int_type, string_type, mac_type, char_array_type, int_array_type>;
TYPED_TEST_SUITE(CodecRoundTrip, value_types);

TYPED_TEST(CodecRoundTrip, SampleTextsFormatCanonicallyAndParseBack)
{
    for (const sample &s : TypeParam::samples()) {
        SCOPED_TRACE("\"" + s.text + "\"");
        const std::vector<uint8_t> bytes = applied(TypeParam::parser, s.text, TypeParam::length);
        ASSERT_FALSE(bytes.empty());

        // At an odd position of a packed area, as in the pool.
        std::vector<uint8_t> pool(1 + TypeParam::length);
        std::memcpy(pool.data() + 1, bytes.data(), TypeParam::length);
        const cfg_item record{"ROUND_TRIP", pool.data() + 1, TypeParam::parser, TypeParam::length};
        char text[896];
        ASSERT_EQ(cfg_item_sprintf(text, sizeof(text), &record), text);
        EXPECT_EQ(std::string(text), s.canonical);

        EXPECT_EQ(applied(TypeParam::parser, without_braces(text), TypeParam::length), bytes);
    }
    EXPECT_TRUE(host_log::take().empty());
}

TYPED_TEST(CodecRoundTrip, EveryCatalogueDefaultParsesBackFromItsText)
{
    int items = 0;
    for (const cfg_item &item : ax_cfg_id) {
        if (item.parser != TypeParam::parser)
            continue;
        ++items;
        SCOPED_TRACE(item.name);
        char text[896];
        ASSERT_EQ(cfg_item_sprintf(text, sizeof(text), &item), text);
        EXPECT_EQ(applied(item.parser, without_braces(text), item.length),
                  std::vector<uint8_t>(item.value, item.value + item.length))
            << text;
    }
    EXPECT_GT(items, 0);
    EXPECT_TRUE(host_log::take().empty());
}

} // namespace
