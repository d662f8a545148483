// SPDX-License-Identifier: GPL-2.0-only
// Human output never carries a raw control byte: values, keys and file names show
// them escaped (\x1b, a line feed as \n), one value is one line; -v's kernel log
// and read's hexadecimal keep their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;
using lines = std::vector<std::string>;

class ToolTerminal : public test_support::tool_test {};

// No byte below 0x20 but the line feeds that end lines and the tabs between list's
// columns, no 0x7f, no C1 (raw, or as UTF-8 c2 80 to c2 9f).
bool terminal_safe(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f))
            if (!(byte >= 0x80 && i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0xc3))
                return false;
        if (byte == 0xc2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return false;
    }
    return true;
}

TEST_F(ToolTerminal, ValuesKeysAndNamesShowControlBytesEscaped)
{
    const std::string dtb = test_support::fixture_dtb("tool_control_bytes");
    const struct {
        std::string key;
        std::string shown;
    } values[] = {
        {"MODEL_NAME", "forg\\nPASSWD=x"},
        {"ETH_INTF0_NAME", "\\x1bc"},
        {"ETH_INTF1_NAME", "a\\xc2\\x9b2J"},
        {"ISP_TYPE", "\\x9b2J"},
        {"ETH_INTF2_NAME", "Ger\xc3\xa4t"}, // UTF-8 text stays as it is
    };
    for (const auto &v : values) {
        // get's form is set's too: an escaped text stands between double quotes.
        const bool escaped = v.shown.find('\\') != std::string::npos;
        const tool_result r = run({"scfg_file=none.txt", "--dtb", dtb, "get", v.key});
        EXPECT_EQ(r.out, escaped ? "\"" + v.shown + "\"\n" : v.shown + "\n") << v.key;
        const tool_result d = run({"scfg_file=none.txt", "--dtb", dtb, "describe", v.key});
        EXPECT_NE(d.out.find("\nvalue: " + v.shown + "\n"), std::string::npos) << d.out;
    }
    // Every command's human output on standard output and standard error.
    const std::vector<std::string> commands[] = {
        {"get", "MODEL_NAME", "ETH_INTF0_NAME", "ISP_TYPE"},
        {"debug_level=3", "get", "ETH_INTF0_NAME"},
        {"describe", "ETH_INTF1_NAME"},
        {"list"},
        {"load"},
        {"check", "none.txt"},
    };
    for (const auto &command : commands) {
        std::vector<std::string> args{"scfg_file=none.txt", "--dtb", dtb};
        args.insert(args.end(), command.begin(), command.end());
        const tool_result r = run(args);
        EXPECT_TRUE(terminal_safe(r.out)) << ::testing::PrintToString(args) << r.out;
        EXPECT_TRUE(terminal_safe(r.err)) << ::testing::PrintToString(args) << r.err;
    }

    // A key and a file name.
    put("b\x1b[2Jd.txt", "INT CFG_ID_\x1b]2x\x07 = 1;\nCHAR CFG_ID_DATAPATH_MODE = 3;\r\n");
    const tool_result check = run({"check", "b\x1b[2Jd.txt"});
    ASSERT_EQ(check.out_lines().size(), 2u) << check.out;
    EXPECT_EQ(check.out_lines()[1], "b\\x1b[2Jd.txt:1: error: no such item \"CFG_ID_\\x1b]2x\\x07\": "
                                    "start-up skips this line")
        << check.out;
    EXPECT_TRUE(terminal_safe(check.out)) << check.out;
    const tool_result get = run({"scfg_file=n\x1b[2Jx.txt", "get", "NOPE\x1b"});
    EXPECT_TRUE(terminal_safe(get.err)) << get.err;
    EXPECT_EQ(get.err_lines(), (lines{"vuzarad: n\\x1b[2Jx.txt not loaded: No such file or "
                                      "directory; the built-in defaults stand",
                                      "vuzarad: no item is named 'NOPE\\x1b'"}));
}

// dump and diff: on a terminal escaped; into a file the configuration file's bytes.
TEST_F(ToolTerminal, DumpAndDiffEscapeOnlyOnATerminal)
{
    const std::string dtb = test_support::fixture_dtb("tool_control_bytes");
    put("empty.txt", "");
    for (const char *command : {"dump", "diff"}) {
        const std::string shown = test_support::run_tool_on_terminal(
            dir_.path(), {"scfg_file=empty.txt", "--dtb", dtb, command});
        EXPECT_TRUE(terminal_safe(shown)) << command << shown;
        EXPECT_NE(shown.find("= \\x1bc;"), std::string::npos) << command << shown;
        const tool_result file = run({"scfg_file=empty.txt", "--dtb", dtb, command});
        EXPECT_NE(file.out.find("= \x1b" "c;"), std::string::npos) << command << file.out;
    }
}

// The byte-exact forms: -v's kernel log, read's hexadecimal.
TEST_F(ToolTerminal, MachineFormsKeepTheirBytes)
{
    const std::string dtb = test_support::fixture_dtb("tool_control_bytes");
    const tool_result traced =
        run({"-v", "scfg_file=none.txt", "--dtb", dtb, "debug_level=2", "get", "ETH_INTF0_NAME"});
    EXPECT_NE(traced.err.find("read: CFG_ID_ETH_INTF0_NAME = \x1b" "c \n"), std::string::npos)
        << traced.err;
    const tool_result quiet =
        run({"scfg_file=none.txt", "--dtb", dtb, "debug_level=2", "get", "ETH_INTF0_NAME"});
    EXPECT_NE(quiet.err.find("read: CFG_ID_ETH_INTF0_NAME = \\x1bc \n"), std::string::npos)
        << quiet.err;
    const tool_result read = run({"scfg_file=none.txt", "--dtb", dtb, "read", "ETH_INTF0_NAME"});
    EXPECT_EQ(read.out, "0 1b630000000000000000000000000000\n");
}

} // namespace
