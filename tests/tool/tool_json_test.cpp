// SPDX-License-Identifier: GPL-2.0-only
// --json parsed back by Python's json: every item type in its own form, text as its
// UTF-8, a text that is not UTF-8 with its bytes beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

// Runs the tool with --json, saves its standard output in the test's directory and has a short
// Python program assert on the parsed result, so a separate parser judges the form and the
// escaping. python_check joins the two halves: the output has to be put under a name first, and
// the program then finds it as `data`. What concerns the text itself, such as a raw control byte
// or the empty list, is compared in C++.
class ToolJson : public test_support::tool_test {
protected:
    // Runs a Python check over the JSON in `name`; its words when it fails.
    int python_check(const std::string &name, const std::string &program)
    {
        // The program is appended after the load, so `data` is bound when its first assert runs;
        // text that is not JSON already fails in json.load.
        put("check.py", "import json, sys\ndata = json.load(open(sys.argv[1], encoding='utf-8'))\n" +
                            program);
        const std::string command =
            "cd '" + dir_.path() + "' && python3 check.py '" + name + "' > py.out 2>&1";
        // system gives a wait status, not the exit code (on Linux an exit of 1 arrives as 256), so
        // callers may only compare it with 0.
        const int status = std::system(command.c_str());
        if (status != 0)
            ADD_FAILURE() << contents("py.out");
        return status;
    }
};

TEST_F(ToolJson, EveryTypeInItsOwnForm)
{
    const std::string dtb = test_support::fixture_dtb("tool_round_trip");
    const std::string controls = test_support::fixture_dtb("tool_control_bytes");
    put("dump.json", run({"scfg_file=none.txt", "--dtb", dtb, "dump", "--json"}).out);
    // The raw string hands its backslashes to Python unchanged. In ETH_INTF4_NAME 0x80 and 0xff
    // each decode to U+FFFD, so "value" alone could not tell them apart and "bytes" has to give
    // 7b787d097a80ff.
    EXPECT_EQ(python_check("dump.json", R"(
items = {item["name"]: item for item in data}
assert len(data) == 581
assert items["DATAPATH_MODE"]["value"] == 0                         # CHAR
assert items["BATTERY_BACKUP"]["value"] == 0xdeadbeef               # INT
assert items["API_VERSION"]["value"] == [255, 0]                    # CHAR-ARRAY
assert items["NI0_DRV_INIT"]["value"] == [4294967295, 1, 0]         # INT-ARRAY, every element
assert items["MAC_ADDRESS"]["value"] == "a0:b1:c2:01:7f:80"         # MAC
assert items["ETH_INTF2_NAME"]["value"] == "eth 9"                  # STRING
assert "bytes" not in items["ETH_INTF2_NAME"]
# not UTF-8: the bytes beside, lossless
intf4 = items["ETH_INTF4_NAME"]
assert bytes.fromhex(intf4["bytes"]) == b"{x}\tz\x80\xff", intf4
assert intf4["value"] == "{x}\tz\ufffd\ufffd", intf4
assert items["ETH_INTF6_NAME"]["value"] == "v\vt\fa=b\rc"
assert all(type(i["id"]) is int for i in data)
)"),
              0);

    put("get.json", run({"scfg_file=none.txt", "--dtb", controls, "get", "--json", "ETH_INTF2_NAME",
                         "ETH_INTF0_NAME", "MODEL_NAME", "ISP_TYPE", "DATAPATH_MODE"})
                        .out);
    // get gives one object keyed by name where dump gives an array. A lone 0x9b is not UTF-8, so
    // ISP_TYPE becomes an object with "bytes" while the other names stay plain strings.
    EXPECT_EQ(python_check("get.json", R"(
assert data["ETH_INTF2_NAME"] == "Gerät", data                     # UTF-8 as it is
assert data["ETH_INTF0_NAME"] == "\x1bc"                            # exact, escaped in JSON
assert data["MODEL_NAME"] == "forg\nPASSWD=x"
assert bytes.fromhex(data["ISP_TYPE"]["bytes"]) == b"\x9b2J"
assert data["DATAPATH_MODE"] == 1
)"),
              0);
    // The JSON text itself carries no raw control byte.
    const std::string raw = contents("get.json");
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << raw;

    put("list.json", run({"list", "--json"}).out);
    EXPECT_EQ(python_check("list.json", R"(
rows = {row["name"]: row for row in data}
assert rows["API_VERSION"]["default"] == [1, 7]
assert rows["PASSWD"]["default"] is None                            # a built-in secret
assert rows["ETH_INTF0_NAME"]["default"] == "eth0"
)"),
              0);
}

// check --json: every report the human form gives, with its severity and what
// start-up does, so that a job can fail on errors and list warnings.
TEST_F(ToolJson, CheckReportsEachFindingWithItsSeverity)
{
    put("board.txt", "CHAR CFG_ID_DATAPATH_MODE = 010;\n" // applies, as 8
                     "INT CFG_ID_NOPE = 1;\n"            // skipped
                     "CHAR CFG_ID_WAN_PORT_ID = 3\n"     // stops the load
                     "CHAR CFG_ID_OMCC_VERSION = 1;\n"); // never reached
    const std::string dtb = test_support::fixture_dtb("startup_overrides");
    const tool_result human = run({"--dtb", dtb, "check", "board.txt", "none.txt"});
    const tool_result json = run({"--dtb", dtb, "check", "--json", "board.txt", "none.txt"});
    EXPECT_EQ(json.status, human.status);
    EXPECT_EQ(json.status, 1);
    put("check.json", json.out);
    put("human.txt", human.out);
    // zip stops at the shorter list, so the equal lengths asserted first make the pairing cover
    // every finding. It also fixes the order: the nth object must carry the severity and message
    // of the nth human line. none.txt has no line to name, hence None.
    EXPECT_EQ(python_check("check.json", R"(
human = open("human.txt", encoding="utf-8").read().splitlines()
assert len(data) == len(human), (data, human)
found = [(f["file"], f["line"], f["property"], f["severity"], f["startup"]) for f in data]
for wanted in [("board.txt", 1, None, "warning", "applies"),
               ("board.txt", 2, None, "error", "skips"),
               ("board.txt", 3, None, "error", "stops"),
               ("board.txt", 4, None, "error", "never-reaches"),
               ("none.txt", None, None, "error", "takes-nothing")]:
    assert wanted in found, (wanted, found)
assert any(f["property"] == "NOPE" and f["severity"] == "error" for f in data), data
for f, line in zip(data, human):
    assert f["severity"] + ": " + f["message"] in line, (f, line)
)"),
              0);
    // The human form names the severity too.
    EXPECT_NE(human.out.find("board.txt:2: error: no such item"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("board.txt:1: warning: DATAPATH_MODE"), std::string::npos)
        << human.out;
    EXPECT_EQ(run({"check", "--json", "board.txt"}).status, 1);
    put("clean.txt", "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    const tool_result clean = run({"check", "--json", "clean.txt"});
    EXPECT_EQ(clean.status, 0);
    // No findings still print an empty array, so a parser gets valid JSON rather than no text.
    EXPECT_EQ(clean.out, "[]\n");
}

} // namespace
