// SPDX-License-Identifier: GPL-2.0-only
// Reading the configuration file whole and applying it line by line.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <unistd.h>

#include "core/file/load_file.h"
#include "core/module/apply_file.h"
#include "core/registry/cfg_item.h"
#include "tests/support/store_fixture.h"

namespace {

using test_support::log_lines;
using test_support::value_of;
using test_support::write_file;

// Fixture whose tests rewrite one file, path_, and then either load it whole or apply it to the
// bound items. SetUp only builds the path, so a test that needs the file must write it first.
class LoadFile : public test_support::bound_pool_test {
protected:
    void SetUp() override
    {
        bound_pool_test::SetUp();
        path_ = dir_.file("scfg.txt");
    }

    // The log is cleared after the write and before parsing, so log_lines() afterwards shows only
    // what this run reported. Only the status is returned; a test that needs the reason calls
    // parse_scfg_file itself.
    int apply(const std::string &content)
    {
        write_file(path_, content);
        host_log::clear();
        return parse_scfg_file(path_.c_str()).status;
    }

    // load_file's result, what it loaded dropped.
    file_status load()
    {
        // The buffer is released when this local goes out of scope, so a load leaves nothing
        // behind to upset a count of live allocations.
        loaded_file file;
        return load_file(path_.c_str(), &file);
    }

    std::string path_;
};

TEST_F(LoadFile, ReturnsTheContentWithOneNulAndItsSize)
{
    // The explicit length keeps the embedded NUL; built from the literal alone, the string would
    // end at "abc".
    write_file(path_, std::string("abc\0efg", 7));
    loaded_file file;
    ASSERT_EQ(load_file(path_.c_str(), &file), 0);
    EXPECT_EQ(file.size, 7u);
    // Eight bytes are compared for a size of 7: the terminator is stored after the content but not
    // counted.
    EXPECT_EQ(std::string(file.text.get(), 8), std::string("abc\0efg\0", 8));
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(LoadFile, MissingFileGivesTheReasonAndNothingElse)
{
    loaded_file file;
    EXPECT_EQ(load_file(dir_.file("none").c_str(), &file), -ENOENT);
    EXPECT_FALSE(file.text);
    EXPECT_EQ(file.size, 0u);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<6>Open file failed"});
}

TEST_F(LoadFile, FailuresReleaseWhatTheyObtained)
{
    write_file(path_, "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    // Taken before the first fault, so the comparison at the end covers all three failures
    // together.
    const long live = host_faults::live_allocations();

    host_faults::fail_nth(host_faults::call::allocation, 1);
    EXPECT_EQ(load(), -ENOMEM);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<3>Memory allocation failed"});

    host_faults::reset();
    host_faults::short_read(1);
    EXPECT_EQ(load(), -EIO);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<7>read size isn't expected"});

    host_faults::reset();
    host_faults::fail_nth(host_faults::call::open, 1);
    const scfg_file_applied applied = parse_scfg_file(path_.c_str());
    EXPECT_EQ(applied.status, -1);
    // The log text is the same as for a missing file; only the reason tells the two apart, -EIO
    // here against -ENOENT there.
    EXPECT_EQ(applied.reason, -EIO);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<6>Open file failed"});

    EXPECT_EQ(host_faults::live_allocations(), live);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
}

TEST_F(LoadFile, ASizeWithoutRoomForTheNulIsRefusedUnread)
{
    // Sparse files: no disk space, but sizes of 4294967295 bytes and above.
    for (uint64_t size : {0xFFFFFFFFull, 0x140000000ull}) {
        SCOPED_TRACE(size);
        test_support::write_file(path_, "");
        ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);
        // Zeroes the call counters, so the checks below count this load alone and show that the
        // refusal comes before any allocation or read.
        host_faults::reset();
        EXPECT_EQ(load(), -EFBIG);
        EXPECT_EQ(host_faults::allocations(), 0u);
        EXPECT_EQ(host_faults::calls(host_faults::call::read), 0u);
        EXPECT_EQ(log_lines(), std::vector<std::string>{"<7>read size isn't expected"});
    }
}

TEST_F(LoadFile, EmptyAndBlankFilesChangeNothing)
{
    for (std::string content : {"", "\n\n\n", "# comment\n[section]\n   \n", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(content));
        EXPECT_EQ(apply(content), 0);
        EXPECT_TRUE(log_lines().empty());
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
    }
}

TEST_F(LoadFile, LineEndsAndNulBytes)
{
    // A NUL byte ends a line as a line feed does: in the row that splits BATTERY_BACKUP, "INT
    // CFG_ID_BATTERY_" stands alone and is rejected. When an item is set twice the later line
    // wins, and a key may also lack the prefix or be a number.
    struct row {
        std::string content;
        int result;
        std::string datapath_mode; // DATAPATH_MODE afterwards
        std::string battery;       // first byte of BATTERY_BACKUP afterwards
    } rows[] = {
        {"CHAR CFG_ID_DATAPATH_MODE = 3;\n", 0, "\x03", "\x01"},
        {"CHAR CFG_ID_DATAPATH_MODE = 3;", 0, "\x03", "\x01"},
        {"CHAR CFG_ID_DATAPATH_MODE = 3;\r\nINT CFG_ID_BATTERY_BACKUP = 9;\r\n", 0, "\x03", "\x09"},
        // Carriage returns alone: one line, whose first statement alone counts.
        {"CHAR CFG_ID_DATAPATH_MODE = 3;\rINT CFG_ID_BATTERY_BACKUP = 9;\r", 0, "\x03", "\x01"},
        {std::string("CHAR CFG_ID_DATAPATH_MODE = 3;\0INT CFG_ID_BATTERY_BACKUP = 9;", 61), 0,
         "\x03", "\x09"},
        {std::string("\0CHAR CFG_ID_DATAPATH_MODE = 3;\nINT CFG_ID_BATTERY_BACKUP = 9;\n", 62), 0,
         "\x03", "\x09"},
        {std::string("CHAR CFG_ID_DATAPATH_MODE = 3;\nINT CFG_ID_BATTERY_\0BACKUP = 9;\n", 62), 2,
         "\x03", "\x01"},
        {"CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_DATAPATH_MODE = 4;\n", 0, "\x04", "\x01"},
        {"CHAR DATAPATH_MODE = 3;\nINT 1 = 9;\n", 0, "\x03", "\x09"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.content));
        // Each row needs the initial values back: the row of lone carriage returns expects
        // BATTERY_BACKUP to be 1 right after a row that set it to 9.
        rebind();
        EXPECT_EQ(apply(r.content), r.result);
        EXPECT_EQ(value_of("DATAPATH_MODE"), r.datapath_mode);
        EXPECT_EQ(value_of("BATTERY_BACKUP")[0], r.battery[0]);
    }
}

TEST_F(LoadFile, StopsAtTheFirstRejectedLine)
{
    // The result 2 marks a rejected line and is not its number: here the third line fails, for
    // want of its semicolon, and below the second. Lines already applied are not rolled back, and
    // OMCC_VERSION keeps 0xb2 because the fourth line is never reached.
    EXPECT_EQ(apply("CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                    "INT CFG_ID_BATTERY_BACKUP = 9;\n"
                    "CHAR CFG_ID_WAN_PORT_ID = 5\n"
                    "CHAR CFG_ID_OMCC_VERSION = 1;\n"),
              2);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<4>format error"});
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x03");
    EXPECT_EQ(value_of("BATTERY_BACKUP")[0], '\x09');
    EXPECT_EQ(value_of("OMCC_VERSION"), "\xb2");

    EXPECT_EQ(apply("CHAR CFG_ID_WAN_PORT_ID = 5;\nFLOAT CFG_ID_X = 1;\n"), 2);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"<4>Unknown cfg type"});
    EXPECT_EQ(value_of("WAN_PORT_ID"), "\x05");
}

TEST_F(LoadFile, UnknownItemsAndRefusedValuesOnlyReport)
{
    // Unlike a malformed line or an unknown type, a well-formed line with an unknown item or a
    // value that does not fit (300 in a one-byte CHAR) is logged and passed over. The result stays
    // 0 and the third line still applies.
    EXPECT_EQ(apply("INT CFG_ID_NOPE = 1;\n"
                    "CHAR CFG_ID_DATAPATH_MODE = 300;\n"
                    "CHAR CFG_ID_WAN_PORT_ID = 5;\n"),
              0);
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"<7>No such configure item:CFG_ID_NOPE",
                                        "<4>ax-scfg: value of CFG_ID_DATAPATH_MODE parse failed"}));
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
    EXPECT_EQ(value_of("WAN_PORT_ID"), "\x05");
}

TEST_F(LoadFile, QuotesAndBracesReachTheParsers)
{
    EXPECT_EQ(apply("CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};\n"
                    "STRING CFG_ID_ETH_INTF0_NAME = \"eth 1\";\n"),
              0);
    EXPECT_EQ(value_of("API_VERSION"), "\x02\x09");
    // The blank inside the quotes survives, and the item is compared at its full 16 bytes: five
    // characters and eleven NULs.
    EXPECT_EQ(value_of("ETH_INTF0_NAME"), std::string("eth 1") + std::string(11, '\0'));
}

} // namespace
