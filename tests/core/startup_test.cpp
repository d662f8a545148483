// SPDX-License-Identifier: GPL-2.0-only
// Start-up and shutdown: mutex, binding, the file stage and the device-tree stage.
#include <gtest/gtest.h>

#include <string>

#include "core/access/module_globals.h"
#include "core/module/lifecycle.h"
#include "host/device_tree.h"
#include "core/registry/cfg_item.h"
#include "tests/support/store_fixture.h"

namespace {

using test_support::log_lines;
using test_support::value_of;
using test_support::write_file;
using lines = std::vector<std::string>;

// Runs the module's start-up with a chosen configuration file and device tree, then compares the
// log and the item values left behind. A test writes its file, points the module at it and sets a
// fault or debug level before calling start(), since start-up reads them during that call. The
// file is applied first and the device tree second, so the tree wins where both set an item. Tests
// that loop over rows call reset(), start(), stop() and host_dt::unload() in that order.
class Startup : public test_support::store_test {
protected:
    void TearDown() override
    {
        // After stop() the module is already shut down, so a second scfg_exit() is skipped. The
        // tree is unloaded once the module that read it has stopped.
        if (started_)
            scfg_exit();
        host_dt::unload();
        store_test::TearDown();
    }

    // Starts the module and gives its log; shutdown follows in stop().
    lines start(const char *dtb = nullptr)
    {
        // A null name neither loads nor unloads, so a tree left from an earlier start would be
        // used again unless the test unloads it.
        if (dtb) {
            EXPECT_TRUE(host_dt::load(test_support::fixture_dtb(dtb).c_str()));
        }
        EXPECT_EQ(scfg_init(), 0);
        started_ = true;
        // Node references taken while walking the tree must be given back by the end of start-up.
        EXPECT_EQ(host_dt::live_references(), 0);
        return log_lines();
    }
    lines stop()
    {
        scfg_exit();
        started_ = false;
        // Reading the log also empties it: tests expect just the exit line here, without the lines
        // start() returned.
        return log_lines();
    }

    bool started_ = false;
};

TEST_F(Startup, MutexFailureIsReportedAndStartupGoesOn)
{
    const std::string path = dir_.file("scfg.txt");
    write_file(path, "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    use_file(path);
    // Set before start(), since the mutex is created during scfg_init(). The value 3 read back
    // below shows that the file stage works without it.
    host_faults::fail_nth(host_faults::call::mutex_init, 1);
    EXPECT_EQ(start(),
              (lines{"<6>SCFG initialize start.", "<6>ax-scfg: failed to create scfg_mutex",
                     "<6>SCFG initialize done."}));
    EXPECT_EQ(g_scfg_mutex, nullptr);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x03");
    EXPECT_EQ(stop(), lines{"<6>scfg_module exit."});
}

TEST_F(Startup, RejectedLineStopsTheFileButNotTheDeviceTree)
{
    const std::string path = dir_.file("board.txt");
    // The second line lacks its semicolon and ends the file stage, so WAN_PORT_ID keeps 7 and
    // OMCC_VERSION, on the line after it, keeps 0xb2.
    write_file(path, "INT CFG_ID_BATTERY_BACKUP = 7;\n"
                     "CHAR CFG_ID_WAN_PORT_ID = 3\n"
                     "CHAR CFG_ID_OMCC_VERSION = 1;\n");
    use_file(path);
    EXPECT_EQ(start("startup_overrides"),
              (lines{"<6>SCFG initialize start.", "<4>format error", "<6>load " + path + " failed",
                     "<7>No such configure item:NOPE", "<6>SCFG initialize done."}));
    EXPECT_EQ(value_of("BATTERY_BACKUP")[0], '\x12'); // the device tree's "1" comes later
    EXPECT_EQ(value_of("WAN_PORT_ID"), "\x07");
    EXPECT_EQ(value_of("OMCC_VERSION"), "\xb2");
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x0a");
    // The length is given because the address begins with a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(value_of("MAC_ADDRESS"), std::string("\x00\x11\x22\x33\x44\x55", 6));
}

TEST_F(Startup, FullOverrideExample)
{
    const std::string path = dir_.file("scfg.txt");
    write_file(path, "CHAR CFG_ID_DATAPATH_MODE = 3;\n");
    use_file(path);
    // 9 is 8 + 1. The bit of value 8 reports the file's change from the default 1 to 3 and is then
    // cleared, so the tree's changes to 0x09 and 0x0a give update lines without an inconsistency
    // line.
    debug_level = 9;
    EXPECT_EQ(
        start("startup_overrides"),
        (lines{"<6>SCFG initialize start.", "<7>DATAPATH_MODE is inconsistent",
               "update: CFG_ID_DATAPATH_MODE = 0x03 ", "update: CFG_ID_DATAPATH_MODE = 0x09 ",
               "update: CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55 ",
               "update: CFG_ID_BATTERY_BACKUP = 0x00000012 ", "<7>No such configure item:NOPE",
               "update: CFG_ID_DATAPATH_MODE = 0x0a ", "<6>SCFG initialize done."}));
    EXPECT_EQ(debug_level, 1);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x0a");
    EXPECT_EQ(value_of("MAC_ADDRESS"), std::string("\x00\x11\x22\x33\x44\x55", 6));
    EXPECT_EQ(value_of("BATTERY_BACKUP"), std::string("\x12\0\0\0", 4));
}

TEST_F(Startup, DebugLevelBitEightIsClearedAfterTheFile)
{
    // The other bits stay: 255 - 8 = 247, and -1, with its bits all set, becomes -9.
    struct row {
        int given;
        int after;
    } rows[] = {{8, 0}, {9, 1}, {255, 247}, {-1, -9}, {2, 2}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.given);
        // The row before left DATAPATH_MODE at 0x0a through the device tree. It must hold 1 again,
        // or the file's line would count as a second change.
        test_support::store_test::reset();
        const std::string path = dir_.file("scfg.txt");
        write_file(path, "CHAR CFG_ID_DATAPATH_MODE = 1;\nCHAR CFG_ID_WAN_PORT_ID = 2;\n");
        use_file(path);
        debug_level = r.given;
        lines logged = start("startup_overrides");
        EXPECT_EQ(debug_level, r.after);
        int inconsistent = 0;
        for (const std::string &line : logged)
            inconsistent += line.find("is inconsistent") != std::string::npos;
        // DATAPATH_MODE already held 1; only WAN_PORT_ID changes, and only in the file.
        EXPECT_EQ(inconsistent, r.given & 8 ? 1 : 0);
        stop();
        host_dt::unload();
    }
}

TEST_F(Startup, OddPropertyValues)
{
    // A value that fails to parse costs one log line and start-up goes on; BATTERY_BACKUP keeps
    // its default 1 after its failure.
    EXPECT_EQ(
        start("startup_odd_values"),
        (lines{"<6>SCFG initialize start.", "<6>Open file failed",
               "<6>load /config/scfg.txt failed", "<7>No such configure item:compatible",
               "<7>No such configure item:Name", "<4>ax-scfg: value of API_VERSION parse failed",
               "<4>ax-scfg: value of MIRROR_VLAN parse failed",
               "<4>ax-scfg: value of BATTERY_BACKUP parse failed", "<6>SCFG initialize done."}));
    EXPECT_EQ(value_of("API_VERSION"), "\x01\x07");
    EXPECT_EQ(value_of("HW_VERSION"), std::string("\x01\x02\0\0", 4));
    // Integers are compared as stored, low byte first: e2 07 00 00 is 0x7e2.
    EXPECT_EQ(value_of("MIRROR_VLAN"), std::string("\xe2\x07\0\0", 4));
    EXPECT_EQ(value_of("BATTERY_BACKUP"), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(value_of("MODEL_NAME"), std::string("ab") + std::string(14, '\0'));
    EXPECT_EQ(value_of("ETH_INTF1_NAME"), std::string("lan 1") + std::string(11, '\0'));
}

TEST_F(Startup, TheOptionsNodeIsSearchedFromTheScfgNodeOn)
{
    struct row {
        const char *dtb;
        const char *datapath_mode;
    } rows[] = {{"startup_options_elsewhere", "\x0b"}, {"startup_options_nested", "\x0c"}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.dtb);
        test_support::store_test::reset();
        EXPECT_EQ(start(r.dtb),
                  (lines{"<6>SCFG initialize start.", "<6>Open file failed",
                         "<6>load /config/scfg.txt failed", "<6>SCFG initialize done."}));
        EXPECT_EQ(value_of("DATAPATH_MODE"), r.datapath_mode);
        // Neither an earlier node so named nor another child of /ax-scfg.
        EXPECT_EQ(value_of("BATTERY_BACKUP"), std::string("\x01\0\0\0", 4));
        EXPECT_EQ(value_of("WAN_PORT_ID"), "\x07");
        stop();
        host_dt::unload();
    }
}

// No configuration file, and no device tree or one without overrides: every item
// keeps its default.
TEST_F(Startup, NodesThatGiveNoOverrides)
{
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // stop its deduction.
    for (const char *dtb : {static_cast<const char *>(nullptr), "startup_incompatible",
                            "startup_no_options", "startup_empty_options", "startup_misplaced"}) {
        SCOPED_TRACE(dtb ? dtb : "no device tree");
        test_support::store_test::reset();
        EXPECT_EQ(start(dtb),
                  (lines{"<6>SCFG initialize start.", "<6>Open file failed",
                         "<6>load /config/scfg.txt failed", "<6>SCFG initialize done."}));
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
        EXPECT_EQ(stop(), lines{"<6>scfg_module exit."});
        host_dt::unload();
    }
}

} // namespace
