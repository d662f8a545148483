// SPDX-License-Identifier: GPL-2.0-only
// The rewrite of an item's line: replaced in place, appended, or a new file; every
// other byte of the file kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using namespace std::string_literals;
using test_support::datapath_line;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

const std::string L = datapath_line + "\n";
const std::string battery = "INT CFG_ID_BATTERY_BACKUP = 0x2;";

struct rewrite_case {
    std::string before;
    std::string after;
    std::string reloaded = "\x07"; // DATAPATH_MODE at the next start-up
};

void PrintTo(const rewrite_case &c, std::ostream *os)
{
    *os << testing::PrintToString(c.before);
}

class Rewrite : public test_support::started_store,
                public ::testing::WithParamInterface<rewrite_case> {};

TEST_P(Rewrite, WritesTheFileByteForByte)
{
    const rewrite_case &c = GetParam();
    start(c.before);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), c.after);
    EXPECT_TRUE(log_lines().empty());
    // The next start-up gives the written value, except where a later line sets the
    // item again.
    start_again();
    EXPECT_EQ(value_of("DATAPATH_MODE"), c.reloaded);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Rewrite,
    ::testing::Values(
        rewrite_case{"", L}, rewrite_case{"\n", "\n" + L},
        rewrite_case{battery + "\n", battery + "\n" + L},
        // A last line without its line feed gets one before the new line.
        rewrite_case{battery, battery + "\n" + L}, rewrite_case{"   ", "   \n" + L},
        rewrite_case{"# comment", "# comment\n" + L},
        // A file of CR LF lines gets its new line so ended, and the break before it.
        rewrite_case{battery + "\r\n", battery + "\r\n" + datapath_line + "\r\n"},
        rewrite_case{battery + "\r\n" + battery,
                     battery + "\r\n" + battery + "\r\n" + datapath_line + "\r\n"},
        // A file that already ends in a NUL keeps loading as it did.
        rewrite_case{battery + "\0"s, battery + "\0"s + L},
        rewrite_case{battery + "\nCHAR CFG_ID_DATAPATH_MODE = 0x3; # keep me\n" + battery + "\n",
                     battery + "\n" + datapath_line + " # keep me\n" + battery + "\n"},
        rewrite_case{"  CHAR   CFG_ID_DATAPATH_MODE=0x3;   trailing text\n",
                     datapath_line + "   trailing text\n"},
        rewrite_case{battery + "\r\nCHAR CFG_ID_DATAPATH_MODE = 3;\r\n" + battery + "\r\n",
                     battery + "\r\n" + datapath_line + "\r\n" + battery + "\r\n"},
        rewrite_case{battery + "\nCHAR CFG_ID_DATAPATH_MODE = 3;", battery + "\n" + datapath_line},
        rewrite_case{"[board]\n# comment\n\n\tCHAR CFG_ID_DATAPATH_MODE = 3;\n",
                     "[board]\n# comment\n\n" + L},
        rewrite_case{"INT CFG_ID_DATAPATH_MODE = 3;\n", L},
        rewrite_case{"CHAR CFG_ID_DATAPATH_MODE = 3; CHAR CFG_ID_BATTERY_BACKUP = 4;\n",
                     datapath_line + " CHAR CFG_ID_BATTERY_BACKUP = 4;\n"},
        // The bare name and the number set the item as the prefixed name does.
        rewrite_case{"CHAR DATAPATH_MODE = 0x3;\n", L},
        rewrite_case{"CHAR 4 = 0x3;\n", L},
        rewrite_case{"CHAR cfg_id_datapath_mode = 3;\n", "CHAR cfg_id_datapath_mode = 3;\n" + L},
        rewrite_case{"\0\0CHAR CFG_ID_DATAPATH_MODE = 3;\n\0x\n"s,
                     "\0\0"s + datapath_line + "\n\0x\n"s},
        // A line the grammar refuses after the item's line does not stop the rewrite.
        rewrite_case{"CHAR CFG_ID_DATAPATH_MODE = 3;\nno statement\n", L + "no statement\n"}));

using RewriteFile = test_support::started_store;

// An item set on several lines: the write replaces the last one before any line
// that stops start-up, which is the one start-up applies last, and says so.
TEST_F(RewriteFile, AnItemSetTwiceGetsItsLastLineReplaced)
{
    const std::string first = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
    const std::string second = "CHAR CFG_ID_DATAPATH_MODE = 5; # later\n";
    struct twice_case {
        std::string before, after;
        unsigned lines, replaced;
    } cases[] = {
        {first + battery + "\n" + second, first + battery + "\n" + datapath_line + " # later\n", 2,
         3},
        {first + second + "no statement\n" + second,
         first + datapath_line + " # later\nno statement\n" + second, 2, 2},
        // A NUL ends a line, as at start-up, but an editor counts no line there.
        {first + "\0"s + first + second, first + "\0"s + first + datapath_line + " # later\n", 3,
         3},
    };
    for (const twice_case &c : cases) {
        SCOPED_TRACE(c.before);
        start(c.before);
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        EXPECT_EQ(file(), c.after);
        EXPECT_EQ(log_lines(),
                  (lines{"<4>ax-scfg: " + path_ + " sets CFG_ID_DATAPATH_MODE on " +
                         std::to_string(c.lines) + " lines; the write replaced line " +
                         std::to_string(c.replaced) + ", which start-up applies last"}));
        start_again();
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    }
}

TEST_F(RewriteFile, NoFileGetsTheLineAloneOwnerOnly)
{
    start(nullptr);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), L);
    // The write reads the file once: one message for the missing file.
    EXPECT_EQ(log_lines(), (lines{"<6>Open file failed"}));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    start_again();
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
}

TEST_F(RewriteFile, ARewrittenFileKeepsItsMode)
{
    start(battery + "\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RewriteFile, AFileWithARefusedLineBeforeTheItemIsLeftAlone)
{
    for (std::string content : {"CHAR CFG_ID_WAN_PORT_ID = 5\nCHAR CFG_ID_DATAPATH_MODE = 3;\n"s,
                                "INT CFG_ID_BATTERY_BACKUP = 2;\nFLOAT X = 1;\n"s}) {
        SCOPED_TRACE(content);
        start(content);
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        EXPECT_EQ(file(), content);
        lines logged = log_lines();
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[1], "<4>ax-scfg: " + path_ +
                                 " holds a line that cannot be parsed; CFG_ID_DATAPATH_MODE is "
                                 "kept in memory only");
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    }
}

// A short or failed read is a row of the fault sweep; a folder in the file's place
// is not a missing file either, and no regular file: refused at the open.
TEST_F(RewriteFile, AFolderInTheFilesPlaceIsNeverReplaced)
{
    start(nullptr);
    std::filesystem::create_directory(path_);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_EQ(
        log_lines(),
        (lines{
            "<6>Open file failed",
            "<4>ax-scfg: " + path_ +
                " cannot be read: Is a directory; CFG_ID_DATAPATH_MODE is kept in memory only"}));
    std::filesystem::remove(path_);
}

// The scan parses a copy of each line: a line too long for the line buffer's room
// gets a block of its own (a longer one later, a larger block), and the file's
// bytes all come back unchanged around the new line.  Without that block the file
// is left alone.
TEST_F(RewriteFile, LinesLongerThanTheLineBufferAreScannedAndKept)
{
    const std::string comment = "# " + std::string(1500, 'c') + "\n";
    const std::string pair = battery + std::string(3000, ' ') + "# " + std::string(500, 'p') + "\n";
    // A name that begins like the item's: this line is parsed from a copy of its own.
    const std::string near = "CHAR CFG_ID_DATAPATH_MODES = 1;" + std::string(2000, ' ') + "\n";
    const std::string content =
        comment + pair + near + "CHAR CFG_ID_DATAPATH_MODE = 3; # x\n" + comment;
    start(content);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), comment + pair + near + datapath_line + " # x\n" + comment);
    EXPECT_TRUE(log_lines().empty());

    start(content);
    // The line buffer, the file's resolved path before and after the lock, its
    // text, then the block of the first long line that is copied.
    host_faults::fail_nth(host_faults::call::allocation, 5);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), content);
    EXPECT_EQ(log_lines(), (lines{"<4>ax-scfg: " + path_ +
                                  " cannot be rewritten: out of memory; CFG_ID_DATAPATH_MODE is "
                                  "kept in memory only"}));
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    host_faults::reset();
}

// The long lines' block at its bound: a line one byte longer than the block that the
// line before it got needs a larger one, and one of the same length does not.
TEST_F(RewriteFile, ALongLineThenOneByteLongerIsCopiedWhole)
{
    for (const size_t length : {1500u, 1023u}) {
        SCOPED_TRACE(length);
        const std::string shorter = "#" + std::string(length - 1, 'a') + "\n";
        const std::string longer = "#" + std::string(length, 'b') + "\n";
        const std::string same = "#" + std::string(length, 'c') + "\n";
        const std::string content = shorter + longer + same + "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
        start(content);
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        EXPECT_EQ(file(), shorter + longer + same + L);
        EXPECT_TRUE(log_lines().empty());
    }
}

// Another writer creates the file after the write found none: the write's rename,
// which replaces nothing, fails, and that writer's file stays as it made it.
TEST_F(RewriteFile, AFileThatAppearsAfterTheReadIsLeftToItsWriter)
{
    start(nullptr);
    const std::string theirs = battery + "\n";
    // The first open is the read, which finds no file; the second creates it.
    host_faults::before_nth(host_faults::call::open, 2,
                            [&] { test_support::write_file(path_, theirs); });
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), theirs);
    EXPECT_EQ(
        log_lines(),
        (lines{"<6>Open file failed",
               "<4>ax-scfg: " + path_ +
                   " was replaced by another file while being written; CFG_ID_DATAPATH_MODE is "
                   "kept in memory only"}));
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
}

TEST_F(RewriteFile, NoLineBufferLeavesTheFileAndSaysTheValueIsInMemoryOnly)
{
    const std::string content = battery + "\n";
    start(content);
    host_faults::fail_nth(host_faults::call::allocation, 1);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), content);
    EXPECT_EQ(log_lines(), lines{"<4>ax-scfg: " + path_ +
                                 " cannot be rewritten: out of memory; CFG_ID_DATAPATH_MODE is "
                                 "kept in memory only"});
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
}

TEST_F(RewriteFile, ALeftoverTemporaryIsNeitherReadNorKept)
{
    test_support::write_file(path_ + ".tmp", "CHAR CFG_ID_DATAPATH_MODE = 9;\n");
    start(battery + "\n");
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), battery + "\n" + L);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

// Each type keyword names its parser and its formatter: a write renders the item's
// line with its type's keyword and text, and the next start-up parses that line back
// to the same bytes.
TEST_F(RewriteFile, EveryTypeIsWrittenWithItsKeywordAndReadBack)
{
    struct row {
        const char *name;
        std::string bytes;
        const char *keyword;
        const char *text;
    } rows[] = {
        {"DATAPATH_MODE", "\x0b", "CHAR", "0x0b"},
        {"BATTERY_BACKUP", "\x78\x56\x34\xab", "INT", "0xab345678"},
        {"ETH_INTF0_NAME", "lan0"s + std::string(12, '\0'), "STRING", "lan0"},
        {"MAC_ADDRESS", "\xa0\xb1\xc2\x01\x7f\x80", "MAC", "a0:b1:c2:01:7f:80"},
        {"API_VERSION", "\x0c\xfe", "CHAR-ARRAY", "{0xC,0xFE}"},
        {"FLOODING_DOMAIN_1",
         "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0\x05\0\0\0\x06\0\0\0\x07\0\0\0\xcd\xab\0\0"s,
         "INT-ARRAY", "{0x1,0x2,0x3,0x4,0x5,0x6,0x7,0xABCD}"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        start(nullptr);
        ASSERT_EQ(scfg_write(0, r.name, static_cast<int32_t>(r.bytes.size()), r.bytes.data()),
                  SCFG_OK);
        char line[256];
        std::snprintf(line, sizeof(line), "%-15s CFG_ID_%-60s = %s;\n", r.keyword, r.name, r.text);
        EXPECT_EQ(file(), line);
        start_again();
        EXPECT_EQ(value_of(r.name), r.bytes);
        std::filesystem::remove(path_);
    }
}

TEST_F(RewriteFile, StringValuesRoundTrip)
{
    start(nullptr);
    struct row {
        std::string value;
        std::string text_in_file;
    } rows[] = {
        {"eth0", " = eth0;"},
        {"a b", " = \"a b\";"},
        {"\ttab\r", " = \"\ttab\r\";"},
        {"{x}\x80\xff", " = \"{x}\x80\xff\";"}, // braces quoted, as the lint wants them
        {"", " = ;"},
        {"sixteen chars!!!", " = \"sixteen chars!!!\";"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.value);
        uint8_t bytes[16] = {};
        std::memcpy(bytes, r.value.data(), r.value.size());
        ASSERT_EQ(scfg_write(0, "ETH_INTF0_NAME", 16, bytes), SCFG_OK);
        EXPECT_NE(file().find("CFG_ID_ETH_INTF0_NAME" + std::string(46, ' ') + r.text_in_file),
                  std::string::npos);
        start_again();
        EXPECT_EQ(value_of("ETH_INTF0_NAME"), std::string(reinterpret_cast<char *>(bytes), 16));
    }
}

TEST_F(RewriteFile, StringValuesTheFileCannotHoldAreRefused)
{
    start("STRING CFG_ID_ETH_INTF0_NAME = lan0;\n");
    const std::string before = file();
    for (std::string value : {"a\"b", "a#b", "a[b", "a;b", "a\nb"}) {
        SCOPED_TRACE(value);
        uint8_t bytes[16] = {};
        std::memcpy(bytes, value.data(), value.size());
        EXPECT_EQ(scfg_write(0, "ETH_INTF0_NAME", 16, bytes), SCFG_PARAM);
        EXPECT_EQ(value_of("ETH_INTF0_NAME"), "lan0" + std::string(12, '\0'));
        EXPECT_EQ(file(), before);
    }
    // Bytes behind the text's NUL are not part of it.
    uint8_t bytes[16] = {'o', 'k', 0, ';'};
    EXPECT_EQ(scfg_write(0, "ETH_INTF0_NAME", 16, bytes), SCFG_OK);
}

TEST_F(RewriteFile, WritesOfTwoItemsAreBothAppliedAfterAReload)
{
    start(battery + "\n");
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    const uint8_t mac[6] = {0xa0, 0xb1, 0xc2, 0x01, 0x7f, 0x80};
    ASSERT_EQ(scfg_write(0, "CFG_ID_MAC_ADDRESS", 6, mac), SCFG_OK);
    const std::string content = file();
    const size_t datapath = content.find("CFG_ID_DATAPATH_MODE");
    const size_t mac_line = content.find("CFG_ID_MAC_ADDRESS");
    ASSERT_NE(datapath, std::string::npos);
    ASSERT_NE(mac_line, std::string::npos);
    EXPECT_LT(datapath, mac_line);
    EXPECT_NE(content.find(" = a0:b1:c2:01:7f:80;\n"), std::string::npos);
    start_again();
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    EXPECT_EQ(value_of("MAC_ADDRESS"), "\xa0\xb1\xc2\x01\x7f\x80");
    EXPECT_EQ(value_of("BATTERY_BACKUP")[0], '\x02');
}

} // namespace
