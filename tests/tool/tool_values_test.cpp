// SPDX-License-Identifier: GPL-2.0-only
// A value through the tool and back: every line the tool writes is one that its own
// check passes, and every form in which it prints a value (get, get's NAME=value
// lines, dump, diff, get --json through jq) set takes back to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::run_tool;
using test_support::tool_result;

std::string repeated(const std::string &element, int count, const std::string &between = ",")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? between : "") + element;
    return text;
}

// The first line in which two texts differ, both forms of it; empty when none does.
std::string first_difference(const std::string &got, const std::string &wanted)
{
    const auto a = tool_result::split(got), b = tool_result::split(wanted);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": " + x + " instead of " + y;
    }
    return {};
}

struct value_case {
    const char *key;
    std::string given; // set's VALUE
    std::string shown; // get's line for it
};

// Every type, and the forms a value can take.
const std::vector<value_case> value_cases = {
    {"DATAPATH_MODE", "7", "0x07"},
    {"DATAPATH_MODE", "\"0xff\"", "0xff"},
    {"POTS_PORT_NUM", "4294967295", "0xffffffff"},
    {"POTS_PORT_NUM", "0x00002004", "0x00002004"},
    {"ETH_INTF0_NAME", "{x}", "{x}"},
    {"ETH_INTF1_NAME", "}{", "}{"},
    {"ETH_INTF2_NAME", "{", "{"},
    {"ETH_INTF3_NAME", "a b", "a b"},
    {"ETH_INTF3_NAME", "\"a b\"", "a b"},
    {"ETH_INTF4_NAME", " lead", " lead"},
    {"ETH_INTF5_NAME", "trail ", "trail "},
    {"ETH_INTF6_NAME", "", ""},
    {"ETH_INTF7_NAME", "a=b,c]d}", "a=b,c]d}"},
    {"MODEL_NAME", "abcdefghijklmnop", "abcdefghijklmnop"},
    {"PON_VENDOR_ID", "VLMR", "VLMR"},
    {"PON_OLT_TYPE", "{a,b}", "{a,b}"},
    {"MAC_ADDRESS", "AA:bb:cc:dd:ee:0f", "aa:bb:cc:dd:ee:0f"},
    {"HW_VERSION", "1,2,3,4", "{0x1,0x2,0x3,0x4}"},
    {"HW_VERSION", "{0x2,0x0,0x1,0x0}", "{0x2,0x0,0x1,0x0}"},
    {"HW_VERSION", "{ 1 , 2 }", "{0x1,0x2,0x0,0x0}"},
    {"L2FE_CLS_PORT_EGR_ENTRY_NUM", repeated("255", 64), "{" + repeated("0xFF", 64) + "}"},
    {"NI0_DRV_INIT", "{0xFFFFFFFF,0x1,0x0}", "{0xFFFFFFFF,0x1,0x0}"},
    {"FAKE_WAN_MC_VID", repeated("4294967295", 16), "{" + repeated("0xFFFFFFFF", 16) + "}"},
};

class ToolValues : public test_support::tool_test {
protected:
    // get --json's object as NAME="value" lines, through the conversion get's help
    // gives.
    bool json_to_lines(const std::string &json, const std::string &lines)
    {
        const std::string jq =
            R"jq(jq -r 'to_entries[] | "\(.key)=\"\(.value | if type == "array" then join(",") )jq"
            R"jq(else tostring end | gsub("\\\\"; "\\\\"))\""' )jq";
        const tool_result r =
            test_support::run_program(dir_.path(), {"/bin/sh", "-c", jq + json + " > " + lines});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0;
    }
    // The item's bytes in the store started on `file`, as read prints them.
    std::string bytes_of(const std::string &file, const std::string &key)
    {
        return run({"-f", file, "read", key}).out;
    }
    // check on the file: no report, status 0.
    void expect_clean(const std::string &file, const std::string &context)
    {
        const tool_result check = run({"check", file});
        EXPECT_EQ(check.status, 0) << context << "\n" << contents(file) << check.out;
        EXPECT_EQ(check.out, "") << context << "\n" << contents(file);
    }
    void remove(const std::string &name) { std::filesystem::remove(path(name)); }
};

TEST_F(ToolValues, EveryWrittenLinePassesCheckAndGetIsTakenBack)
{
    for (const value_case &c : value_cases) {
        const std::string shown = std::string(c.key) + " " + ::testing::PrintToString(c.given);
        remove("set.txt");
        const tool_result set = run({"-f", "set.txt", "set", c.key, c.given});
        EXPECT_EQ(set.status, 0) << shown << set.err;
        EXPECT_EQ(set.out, "0\n") << shown;
        if (set.status != 0)
            continue;
        expect_clean("set.txt", shown);
        EXPECT_EQ(run({"-f", "set.txt", "get", c.key}).out, c.shown + "\n") << shown;
        const std::string bytes = bytes_of("set.txt", c.key);

        // get's line back through set.
        remove("back.txt");
        EXPECT_EQ(run({"-f", "back.txt", "set", c.key, c.shown}).status, 0) << shown;
        EXPECT_EQ(bytes_of("back.txt", c.key), bytes) << shown;

        // The same bytes through write and tlv-set: the same clean line.
        const std::string hex = bytes.substr(2, bytes.size() - 3);
        const std::string described = run({"describe", c.key}).out;
        const size_t id_at = described.find("\nid: ") + 5;
        const std::string type = described.substr(id_at, described.find('\n', id_at) - id_at);
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"-f", "hex.txt", "write", c.key, hex},
              {"-f", "hex.txt", "tlv-set", type, std::to_string(hex.size() / 2), hex}}) {
            remove("hex.txt");
            const tool_result written = run(args);
            EXPECT_EQ(written.status, 0) << shown << written.err;
            expect_clean("hex.txt", shown + " " + args[2]);
            EXPECT_EQ(contents("hex.txt"), contents("set.txt")) << shown << " " << args[2];
        }
    }
}

// A store holding a value of every type, of every form: what dump, diff, get's
// NAME=value lines and get --json print of it, set -s makes again.
TEST_F(ToolValues, EveryPrintedFormIsTakenBackBySetS)
{
    std::vector<std::string> args{"-f", "board.txt", "set"};
    std::vector<std::string> keys;
    for (const value_case &c : value_cases) {
        // The last value of each item, for a file holding braces, quotes and blanks.
        if (!keys.empty() && keys.back() == c.key) {
            args.pop_back();
            args.pop_back();
            keys.pop_back();
        }
        args.insert(args.end(), {c.key, c.given});
        keys.push_back(c.key);
    }
    ASSERT_EQ(run(args).status, 0);
    const std::string whole = run({"-f", "board.txt", "dump"}).out;
    ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 581);

    std::vector<std::string> get_args{"-f", "board.txt", "get"};
    get_args.insert(get_args.end(), keys.begin(), keys.end());
    std::vector<std::string> json_args = get_args;
    json_args.push_back("--json");
    // Into files of the owner's alone, as a secret's file should be.
    run_tool(dir_.path(), {"-f", "board.txt", "dump"}, path("dump.txt"));
    run_tool(dir_.path(), {"-f", "board.txt", "diff"}, path("diff.txt"));
    run_tool(dir_.path(), get_args, path("get.txt"));
    run_tool(dir_.path(), json_args, path("json.txt"));
    EXPECT_EQ(contents("dump.txt"), whole);
    expect_clean("dump.txt", "dump");
    expect_clean("diff.txt", "diff");
    ASSERT_TRUE(json_to_lines("json.txt", "json-lines.txt"));

    for (const char *printed : {"dump.txt", "diff.txt", "get.txt", "json-lines.txt"}) {
        remove("again.txt");
        const tool_result set = run({"-f", "again.txt", "set", "-s", printed});
        EXPECT_EQ(set.status, 0) << printed << set.err;
        EXPECT_EQ(first_difference(run({"-f", "again.txt", "dump"}).out, whole), "") << printed;
    }
}

// Texts that get shows escaped, or that hold a backslash, from the device tree: set
// takes what get prints of each to the bytes it holds, or refuses it as it refuses
// those bytes when no file line can hold them; so do set -s of get's NAME=value
// lines, of dump's and diff's lines and of get --json's through jq.
TEST_F(ToolValues, EscapedTextsAreTakenBackToTheirBytes)
{
    const std::string board = "scfg_file=empty.txt";
    const std::string dtb = test_support::fixture_dtb("tool_escaped_texts");
    const struct {
        const char *key;
        std::string shown; // by get
        bool file_holds;
    } cases[] = {
        {"ETH_INTF0_NAME", R"("tab\x09x")", true},    // tab x
        {"ETH_INTF1_NAME", R"("a\x1bb")", true},      // a ESC b
        {"ETH_INTF2_NAME", R"("a\nb")", false},       // a LF b
        {"ETH_INTF3_NAME", R"(a\b)", true},           // a \ b
        {"ETH_INTF4_NAME", R"(a\x41)", true},         // a \ x 4 1
        {"ETH_INTF5_NAME", R"("a\x22b")", false},     // a " b
        {"ETH_INTF6_NAME", R"("\x1b\\x41")", true}, // ESC \ x 4 1
        {"ETH_INTF7_NAME", R"( \x41)", true},         // blank \ x 4 1
        {"ISP_TYPE", R"("\x22q\x22")", false},        // " q "
    };
    put("empty.txt", "");
    std::vector<std::string> held{board, "--dtb", dtb, "get"};
    for (const auto &c : cases) {
        const std::string shown = run({board, "--dtb", dtb, "get", c.key}).out;
        EXPECT_EQ(shown, c.shown + "\n") << c.key;
        remove("back.txt");
        const tool_result set =
            run({"-f", "back.txt", "set", c.key, shown.substr(0, shown.size() - 1)});
        if (!c.file_holds) {
            EXPECT_EQ(set.status, 1) << c.key;
            EXPECT_NE(set.err.find("the configuration file cannot hold a text"), std::string::npos)
                << c.key << set.err;
            continue;
        }
        EXPECT_EQ(set.status, 0) << c.key << set.err;
        EXPECT_EQ(bytes_of("back.txt", c.key), run({board, "--dtb", dtb, "read", c.key}).out)
            << c.key;
        held.push_back(c.key);
    }
    // A NUL would end the text: refused, not cut.
    const tool_result nul = run({"-f", "back.txt", "set", "ETH_INTF0_NAME", R"("ab\x00cd")"});
    EXPECT_EQ(nul.status, 1);
    EXPECT_EQ(nul.err_lines().back(), R"(vuzarad: ETH_INTF0_NAME not written: \x00 stands for a )"
                                      "NUL byte, which ends a value")
        << nul.err;

    std::vector<std::string> json = held;
    json.push_back("--json");
    run_tool(dir_.path(), held, path("get.txt"));
    run_tool(dir_.path(), json, path("json.txt"));
    run_tool(dir_.path(), {board, "--dtb", dtb, "dump"}, path("dump.txt"));
    run_tool(dir_.path(), {board, "--dtb", dtb, "diff"}, path("diff.txt"));
    ASSERT_TRUE(json_to_lines("json.txt", "json-lines.txt"));
    for (const char *printed : {"get.txt", "json-lines.txt", "dump.txt", "diff.txt"}) {
        remove("again.txt");
        const tool_result set = run({"-f", "again.txt", "set", "-s", printed});
        EXPECT_EQ(set.status, 0) << printed << set.err << contents(printed);
        for (size_t i = 4; i < held.size(); ++i)
            EXPECT_EQ(bytes_of("again.txt", held[i]), run({board, "--dtb", dtb, "read", held[i]}).out)
                << printed << " " << held[i];
    }
}

// The file cannot hold '"', '#', '[', ';' or a line feed in a text: such a value is
// refused before anything is written, wherever it stands in the batch.
TEST_F(ToolValues, TextTheFileCannotHoldRefusesTheWholeBatch)
{
    const std::string before = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
    const std::string why = "ETH_INTF0_NAME: the configuration file cannot hold a text with "
                            "'\"', '#', '[', ';' or a line feed; nothing was written";
    for (const std::string value : {"a#b", "a\"b", "a;b", "a[b", "a\nb", "\"a#b\""}) {
        const std::string shown = ::testing::PrintToString(value);
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"set", "ETH_INTF0_NAME", value, "DATAPATH_MODE", "7"},
              {"set", "DATAPATH_MODE", "7", "ETH_INTF0_NAME", value},
              {"set", "ETH_INTF0_NAME", value}}) {
            put("board.txt", before);
            std::vector<std::string> words{"-f", "board.txt"};
            words.insert(words.end(), args.begin(), args.end());
            const tool_result r = run(words);
            EXPECT_EQ(r.status, 1) << shown;
            EXPECT_EQ(r.out, "") << shown;
            EXPECT_EQ(r.err_lines().back(), "vuzarad: " + why) << shown << r.err;
            EXPECT_EQ(contents("board.txt"), before) << shown;
        }
    }
    put("board.txt", before);
    put("batch.txt", "DATAPATH_MODE=7\nETH_INTF0_NAME = a#b\n");
    const tool_result batch = run({"-f", "board.txt", "set", "-s", "batch.txt"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(batch.err_lines().back(), "vuzarad: batch.txt:2: " + why) << batch.err;
    EXPECT_EQ(contents("board.txt"), before);
}

// A batch file as people write it: blanks around '=', the tool's own lines.
TEST_F(ToolValues, BatchLinesAreSplitAtTheirEquals)
{
    const struct {
        std::string line;
        std::string stored;
    } cases[] = {
        {"ETH_INTF0_NAME = wan9", "wan9"},
        {"ETH_INTF0_NAME=wan9", "wan9"},
        {"ETH_INTF0_NAME wan9", "wan9"},
        {"ETH_INTF0_NAME\t=\twan9", "wan9"},
        {"  ETH_INTF0_NAME  =  wan9  ", "wan9"},
        {"ETH_INTF0_NAME = a=b", "a=b"},
        {"ETH_INTF0_NAME==b", "=b"},
        {"ETH_INTF0_NAME = \" wan 9 \"", " wan 9 "},
        {"ETH_INTF0_NAME =", ""},
        {"STRING          CFG_ID_ETH_INTF0_NAME = \"a b\"; # the tool's line", "a b"},
        {"CFG_ID_ETH_INTF0_NAME = wan9", "wan9"},
    };
    for (const auto &c : cases) {
        put("board.txt", "");
        put("batch.txt", c.line + "\n");
        const tool_result r = run({"-f", "board.txt", "set", "-s", "batch.txt"});
        EXPECT_EQ(r.status, 0) << c.line << r.err;
        EXPECT_EQ(run({"-f", "board.txt", "get", "ETH_INTF0_NAME"}).out, c.stored + "\n")
            << c.line;
    }
}

// Every refusal of a batch says FILE:LINE; a byte-order mark is skipped with a note.
TEST_F(ToolValues, BatchRefusalsNameTheirLine)
{
    const std::string before = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";
    const struct {
        std::string third; // the batch's third line
        std::string words;
    } cases[] = {
        {"DATAPATH_MODE = 300",
         "'300' is not a CHAR value for DATAPATH_MODE: it takes a number from 0 to 255 (decimal, "
         "0x hexadecimal or 0 octal); nothing was written"},
        {"DATAPATH_MOD = 3",
         "no item is named 'DATAPATH_MOD'; did you mean DATAPATH_MODE?; nothing was written"},
        {"DATAPATH_MODE = 010",
         "DATAPATH_MODE not written: \"010\" starts with 0, so a write reads it as octal: it "
         "stores 8, not 10; nothing was written"},
        {"DATAPATH_MODE", "not KEY=VALUE or KEY VALUE; nothing was written"},
        {"STRING CFG_ID_MODEL_NAME = \"open;",
         "start-up refuses this line (format error); nothing was written"},
    };
    for (const auto &c : cases) {
        put("board.txt", before);
        put("changes.txt", "# changes\nMODEL_NAME = x\n" + c.third + "\n");
        const tool_result r = run({"-f", "board.txt", "set", "-s", "changes.txt"});
        EXPECT_EQ(r.status, 1) << c.third;
        EXPECT_EQ(r.err_lines().back(), "vuzarad: changes.txt:3: " + c.words) << c.third << r.err;
        EXPECT_EQ(contents("board.txt"), before) << c.third;
    }
    put("changes.txt", "\xef\xbb\xbf" "DATAPATH_MODE = 5\n");
    const tool_result bom = run({"-f", "board.txt", "set", "-s", "changes.txt"});
    EXPECT_EQ(bom.status, 0) << bom.err;
    EXPECT_EQ(bom.err, "vuzarad: changes.txt:1: the UTF-8 byte-order mark (EF BB BF) at the "
                       "start is skipped\n");
    EXPECT_EQ(run({"-f", "board.txt", "get", "DATAPATH_MODE"}).out, "0x05\n");
}

} // namespace
