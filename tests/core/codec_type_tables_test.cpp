// SPDX-License-Identifier: GPL-2.0-only
// The dispatch tables, the type keyword of a parser, and one item rendered as text
// and as a trace line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/codec/codec.h"
#include "core/registry/value_copy.h"
#include "tests/support/store_fixture.h"

namespace {

using test_support::log_lines;
using lines = std::vector<std::string>;

// Checks how the parser pointer in an item's record selects its type keyword, its text form and
// its trace line. The fixture hands out catalogue rows by name, while records built by hand around
// a parser that no table holds drive the branch without a match. Taking the log also empties it,
// so each comparison covers just the messages since the last one, and a test that expects silence
// compares with an empty list.
int foreign_parser(const char *, void *)
{
    return 0;
}

class CodecTables : public test_support::bound_pool_test {
protected:
    // The row is const but its value is a pointer, so a test can still change the stored bytes
    // through the reference.
    static const cfg_item &item(const char *name)
    {
        const cfg_item *found = lookup_config_item_by_id(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

TEST_F(CodecTables, LookupParserName)
{
    EXPECT_STREQ(lookup_parser_name(parse_char_array), "CHAR-ARRAY");
    EXPECT_STREQ(lookup_parser_name(parse_char), "CHAR");
    EXPECT_STREQ(lookup_parser_name(parse_int_array), "INT-ARRAY");
    EXPECT_STREQ(lookup_parser_name(parse_int), "INT");
    EXPECT_STREQ(lookup_parser_name(scfg_parse_mac), "MAC");
    EXPECT_STREQ(lookup_parser_name(parse_string), "STRING");

    // A function outside the table and a null pointer both give null, and neither logs anything.
    EXPECT_EQ(lookup_parser_name(foreign_parser), nullptr);
    EXPECT_EQ(lookup_parser_name(nullptr), nullptr);
    // A formatter is no parser.
    EXPECT_EQ(lookup_parser_name(
                  reinterpret_cast<cfg_parser>(reinterpret_cast<void (*)()>(scfg_show_char))),
              nullptr);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(CodecTables, SprintfUsesTheFormatterOfTheItemsType)
{
    // The width follows the type: a CHAR of 1 gives "0x01", an INT of 1 gives "0x00000001", and
    // array elements are not padded, as in "{0x1,0x7}".
    struct rendered {
        const char *name;
        const char *text;
    } cases[] = {
        {"DATAPATH_MODE", "0x01"},
        {"BATTERY_BACKUP", "0x00000001"},
        {"ETH_INTF0_NAME", "eth0"},
        {"PON_VENDOR_ID", "VLMR"},
        {"MAC_ADDRESS", "00:1a:7e:00:00:01"},
        {"API_VERSION", "{0x1,0x7}"},
        {"FLOODING_DOMAIN_1", "{0x3,0x4,0x5,0x6,0x10,0x7,0xFF,0xFF}"},
    };
    for (const rendered &c : cases) {
        SCOPED_TRACE(c.name);
        char dst[896];
        EXPECT_EQ(cfg_item_sprintf(dst, sizeof(dst), &item(c.name)), dst);
        EXPECT_STREQ(dst, c.text);
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(CodecTables, SprintfOfAnUnknownTypeReportsAndLeavesTheDestination)
{
    uint8_t value[4] = {1, 2, 3, 4};
    const cfg_item foreign{"FOREIGN_ITEM", value, foreign_parser, sizeof(value)};
    char dst[16];
    // The fill makes even a single written terminator visible, so the comparison below covers all
    // 16 bytes by explicit length.
    std::memset(dst, '#', sizeof(dst));
    EXPECT_EQ(cfg_item_sprintf(dst, sizeof(dst), &foreign), nullptr);
    EXPECT_EQ(std::string(dst, sizeof(dst)), std::string(sizeof(dst), '#'));
    EXPECT_EQ(log_lines(), lines{"<3>cfg_item_sprintf: unknown data type"});
}

TEST_F(CodecTables, TraceLine)
{
    item("DATAPATH_MODE").value[0] = 7;
    cfg_item_printf("read", &item("DATAPATH_MODE"));
    cfg_item_printf("update", &item("ETH_INTF0_NAME"));

    // The raw records are taken here because log_lines() drops the newline and shows no level for
    // a record of level -1.
    const std::vector<host_log::record> records = host_log::take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, -1);
    EXPECT_EQ(records[0].text, "read: CFG_ID_DATAPATH_MODE = 0x07 \n");
    EXPECT_EQ(records[1].level, -1);
    EXPECT_EQ(records[1].text, "update: CFG_ID_ETH_INTF0_NAME = eth0 \n");
}

TEST_F(CodecTables, TraceLineHidesSecretsAlsoInCopiesOfTheirRecords)
{
    for (const char *name : {"PASSWD", "OMCI_PSK"}) {
        SCOPED_TRACE(name);
        const cfg_item &row = item(name);
        cfg_item_printf("read", &row);
        // The access operations trace a snapshot: a record of their own that points
        // at a copy of the value.
        cfg_item_snapshot snapshot(&row);
        // The snapshot's record has another address than the catalogue row, so hiding cannot
        // depend on which record is passed.
        cfg_item_printf("update", &snapshot.item);
        const std::string shown = std::string("CFG_ID_") + name + " = <hidden> ";
        EXPECT_EQ(log_lines(), (lines{"read: " + shown, "update: " + shown}));
    }
}

TEST_F(CodecTables, TraceLineOfAnUnknownTypeShowsAnEmptyValue)
{
    uint8_t value[4] = {};
    const cfg_item foreign{"FOREIGN_ITEM", value, foreign_parser, sizeof(value)};
    // The failed rendering leaves an empty text between the two fixed spaces, hence the double
    // space after "=".
    cfg_item_printf("read", &foreign);
    EXPECT_EQ(log_lines(),
              (lines{"<3>cfg_item_sprintf: unknown data type", "read: CFG_ID_FOREIGN_ITEM =  "}));
}

} // namespace
