// SPDX-License-Identifier: GPL-2.0-only
// Every allocation, file operation and mutex creation that one start-up and one
// write make, failed one at a time: start-up still completes with the messages of
// the step that failed, the write still succeeds, nothing leaks, no device-tree node
// stays referenced, and the configuration file holds exactly its old or its new
// content, which the next start-up applies.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/module/lifecycle.h"
#include "host/device_tree.h"
#include "host/faults.h"
#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using host_faults::call;
using test_support::datapath_line;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;
using namespace std::string_literals;

// The values are chosen so that one read back tells where it came from: DATAPATH_MODE is 3 here, 1
// built in and 7 after the write; API_VERSION is 2,9 against a built-in 1,7; BATTERY_BACKUP is 2
// against 1.
const std::string old_content = "# board\n"
                                "CHAR CFG_ID_DATAPATH_MODE = 3;\n"
                                "CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};\n"
                                "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";
const std::string new_content = "# board\n" + datapath_line +
                                "\n"
                                "CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};\n"
                                "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";

// What a failed call takes from start-up.
enum class lost { nothing, the_file, api_version_line, hw_version_property };

// One row of the sweep: the call to fail and what follows from it. The count n runs on from
// start-up into the write, so open 1 is start-up's and open 2 the write's.
struct fault_case {
    call kind;
    unsigned n; // the n-th call of its kind in the whole sequence
    const char *what;
    lost startup_loses;
    lines startup_messages; // between the start and done messages; "@" is the path
    lines write_messages;
    bool rewritten; // the file holds the new content, else the old
};

// The path is known only once a test has its folder, so the text keeps "@" for with_path() to fill
// in. The s suffix makes the first piece a std::string; without it + would have two pointers to
// add.
std::string kept(const char *why)
{
    return "<4>ax-scfg: @ "s + why + "; CFG_ID_DATAPATH_MODE is kept in memory only";
}

// An armed fault fails its call with an input/output error, which the warning names.
const std::string not_read = kept("cannot be read: Input/output error");
// This and not_read must stand above fault_cases: constants of one source file are initialised in
// the order they are written, and the table copies both strings.
const std::string not_rewritten_io = kept("cannot be rewritten: Input/output error");

// The calls of a clean start-up (on old_content and tests/fixtures/fault_sweep.dts)
// and a write of DATAPATH_MODE, in the order they are made.
// clang-format off
const std::vector<fault_case> fault_cases = {
    {call::mutex_init, 1, "start-up: scfg_mutex", lost::nothing,
     {"<6>ax-scfg: failed to create scfg_mutex"},
     {"<4>ax-scfg: no scfg_mutex; CFG_ID_DATAPATH_MODE is kept in memory only"}, false},
    {call::resolve, 1, "start-up: reaching the file's folder", lost::the_file,
     {"<6>Open file failed", "<6>load @ failed"}, {}, true},
    {call::open, 1, "start-up: opening the file", lost::the_file,
     {"<6>Open file failed", "<6>load @ failed"}, {}, true},
    {call::owner, 1, "start-up: the file's size", lost::the_file,
     {"<7>read size isn't expected", "<6>load @ failed"}, {}, true},
    {call::allocation, 1, "start-up: the file's text", lost::the_file,
     {"<3>Memory allocation failed", "<6>load @ failed"}, {}, true},
    {call::read, 1, "start-up: reading the file", lost::the_file,
     {"<7>read size isn't expected", "<6>load @ failed"}, {}, true},
    {call::close, 1, "start-up: closing the file", lost::nothing, {}, {}, true},
    {call::allocation, 2, "start-up: the API_VERSION line's array copy", lost::api_version_line,
     {"<3>ax-scfg: value of CFG_ID_API_VERSION not applied: out of memory"}, {}, true},
    {call::allocation, 3, "start-up: the HW_VERSION property's array copy",
     lost::hw_version_property,
     {"<3>ax-scfg: value of CFG_ID_HW_VERSION not applied: out of memory"}, {}, true},
    {call::allocation, 4, "write: the line buffer", lost::nothing, {},
     {kept("cannot be rewritten: out of memory")}, false},
    {call::allocation, 5, "write: the notes of the items' other lines", lost::nothing, {},
     {kept("cannot be rewritten: out of memory")}, false},
    {call::resolve, 2, "write: reaching the file's folder", lost::nothing, {}, {not_read}, false},
    {call::allocation, 6, "write: the names beside the file", lost::nothing, {},
     {kept("cannot be rewritten: Cannot allocate memory")}, false},
    {call::lock, 1, "write: the writers' lock", lost::nothing, {},
     {kept("cannot be locked: No locks available")}, false},
    {call::open, 2, "write: opening the file", lost::nothing, {},
     {"<6>Open file failed", not_read}, false},
    {call::owner, 2, "write: the file's size, mode, owner and group", lost::nothing, {},
     {"<7>read size isn't expected", not_read}, false},
    {call::allocation, 7, "write: the file's text", lost::nothing, {},
     {"<3>Memory allocation failed", kept("cannot be read: Cannot allocate memory")}, false},
    {call::read, 2, "write: reading the file", lost::nothing, {},
     {"<7>read size isn't expected", not_read}, false},
    {call::open, 3, "write: creating the temporary file", lost::nothing, {}, {not_rewritten_io}, false},
    {call::set_owner, 1, "write: giving it the file's owner", lost::nothing, {}, {}, true},
    // Without a block for the whole, each piece is written in turn: still the new
    // content, whole.
    {call::allocation, 8, "write: the new content in one block", lost::nothing, {}, {}, true},
    {call::write, 1, "write: the new content", lost::nothing, {}, {not_rewritten_io}, false},
    {call::sync, 1, "write: flushing the temporary file", lost::nothing, {}, {not_rewritten_io}, false},
    {call::close, 2, "write: closing the temporary file", lost::nothing, {}, {not_rewritten_io},
     false},
    {call::same, 1, "write: checking that the name still holds the file read", lost::nothing,
     {}, {not_rewritten_io}, false},
    {call::rename, 1, "write: renaming it over the file", lost::nothing, {}, {not_rewritten_io}, false},
    {call::sync_dir, 1, "write: flushing the folder", lost::nothing, {}, {}, true},
    // The file read stays open until the rename is made.
    {call::close, 3, "write: closing the file read", lost::nothing, {}, {}, true},
};
// clang-format on

constexpr std::array<call, 15> all_kinds = {
    call::allocation, call::open,      call::read,       call::write,  call::sync,
    call::close,      call::rename,    call::sync_dir,   call::unlink, call::resolve,
    call::owner,      call::set_owner, call::mutex_init, call::lock,   call::same};

// The result becomes part of a test name in case_name(), where googletest takes only letters,
// digits and underscores, so the text of each enumerator keeps to those.
const char *name_of(call kind)
{
    switch (kind) {
    case call::allocation: return "allocation";
    case call::open: return "open";
    case call::read: return "read";
    case call::write: return "write";
    case call::sync: return "sync";
    case call::close: return "close";
    case call::rename: return "rename";
    case call::sync_dir: return "sync_dir";
    case call::unlink: return "unlink";
    case call::resolve: return "resolve";
    case call::owner: return "owner";
    case call::set_owner: return "set_owner";
    case call::mutex_init: return "mutex_init";
    case call::lock: return "lock";
    case call::same: return "same";
    }
    return "?";
}

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << name_of(c.kind) << " #" << c.n << " (" << c.what << ")";
}

// What one start-up, one write of DATAPATH_MODE 7 and the shutdown gave.
struct sequence_result {
    // The three logs are taken one after another, each holding only the messages since the one
    // before, so a message that comes in the wrong phase fails its check.
    lines startup_log;
    long startup_references = 0;
    std::map<std::string, std::string> values; // after start-up
    uint32_t write_status = 0;
    lines write_log;
    std::string value_after_write;
    lines exit_log;
    long leaked = 0;
    std::string file;
    bool temp_left = false;
    std::map<call, unsigned> calls;
};

// Two items stand next to those that a single fault can take: BATTERY_BACKUP follows API_VERSION
// in the file, and MAC_ADDRESS must keep its value when HW_VERSION's copy fails. They show that
// one lost value does not cost its neighbours.
const std::vector<std::string> checked_items = {"DATAPATH_MODE", "API_VERSION", "BATTERY_BACKUP",
                                                "HW_VERSION", "MAC_ADDRESS"};

// run() gathers what a sequence gave and check() compares it with a row, so clean, failed and
// short-read sequences are held to the same rules.
class FaultSweep : public test_support::store_test {
protected:
    void SetUp() override
    {
        store_test::SetUp();
        path_ = dir_.file("scfg.txt");
        ASSERT_TRUE(host_dt::load(test_support::fixture_dtb("fault_sweep").c_str()));
    }
    void TearDown() override
    {
        host_dt::unload();
        store_test::TearDown();
    }

    // The sequence on old_content, with `arm` called once the counters are reset.
    template <typename Arm> sequence_result run(Arm arm)
    {
        test_support::write_file(path_, old_content);
        host_module::unload_state();
        use_file(path_);
        host_log::clear();
        host_faults::reset();
        const long live = host_faults::live_allocations();
        // Armed last, so that n counts from the first call that scfg_init() makes and not from the
        // preparation above.
        arm();

        sequence_result r;
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function with a
        // result cannot do.
        EXPECT_EQ(scfg_init(), 0);
        r.startup_log = log_lines();
        r.startup_references = host_dt::live_references();
        for (const std::string &item : checked_items)
            r.values[item] = value_of(item.c_str());
        const uint8_t seven = 7;
        r.write_status = scfg_write(0, "DATAPATH_MODE", 1, &seven);
        r.write_log = log_lines();
        r.value_after_write = value_of("DATAPATH_MODE");
        scfg_exit();
        r.exit_log = log_lines();
        r.leaked = host_faults::live_allocations() - live;
        // The counts are taken before reset() clears them and before the test itself reads the
        // file back, so they cover start-up, write and shutdown.
        for (call kind : all_kinds)
            r.calls[kind] = host_faults::calls(kind);
        host_faults::reset();
        r.file = test_support::read_file(path_);
        // Finding the text at position 0 is a prefix test: it matches scfg.txt.tmp with any ending
        // but not scfg.txt itself, so a leftover shows whatever its suffix.
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            r.temp_left |= entry.path().filename().string().rfind("scfg.txt.tmp", 0) == 0;
        return r;
    }

    // DATAPATH_MODE after a clean start-up on the file as the sequence left it.
    std::string datapath_at_next_start()
    {
        // The write leaves 7 in memory even when the file still says 3, so the old state is
        // dropped first and the file decides the value.
        host_module::unload_state();
        use_file(path_);
        EXPECT_EQ(scfg_init(), 0);
        const std::string value = value_of("DATAPATH_MODE");
        scfg_exit();
        host_log::clear();
        return value;
    }

    // Fills in the first "@" of each message, as in "<6>load @ failed"; a message without one
    // passes unchanged, and a second "@" in one message would stay.
    lines with_path(const lines &messages) const
    {
        lines out;
        for (std::string m : messages) {
            const size_t at = m.find('@');
            if (at != std::string::npos)
                m.replace(at, 1, path_);
            out.push_back(m);
        }
        return out;
    }

    void check(const fault_case &c, const sequence_result &r)
    {
        lines startup{"<6>SCFG initialize start."};
        for (const std::string &m : with_path(c.startup_messages))
            startup.push_back(m);
        startup.push_back("<6>SCFG initialize done.");
        EXPECT_EQ(r.startup_log, startup);
        EXPECT_EQ(r.startup_references, 0);

        // When the file is lost, its three items fall back to the built-in values, while
        // HW_VERSION and MAC_ADDRESS do not depend on it.
        const bool file_applied = c.startup_loses != lost::the_file;
        EXPECT_EQ(r.values.at("DATAPATH_MODE"), file_applied ? "\x03" : "\x01");
        // API_VERSION can lose its line in two ways: with the whole file, or alone when the copy
        // of its array cannot be allocated. Both leave 1,7.
        EXPECT_EQ(r.values.at("API_VERSION"),
                  file_applied && c.startup_loses != lost::api_version_line ? "\x02\x09"
                                                                            : "\x01\x07");
        // The s suffix keeps the zero bytes: the value 2 is held as the four bytes 2,0,0,0, and a
        // plain literal would be compared only up to the first zero.
        EXPECT_EQ(r.values.at("BATTERY_BACKUP"), file_applied ? "\x02\0\0\0"s : "\x01\0\0\0"s);
        EXPECT_EQ(r.values.at("HW_VERSION"),
                  c.startup_loses != lost::hw_version_property ? "\x01\x02\0\0"s : "\x01\0\0\0"s);
        EXPECT_EQ(r.values.at("MAC_ADDRESS"), "\x00\x11\x22\x33\x44\x55"s);

        // A write that cannot reach the file still reports success and sets the value in memory;
        // the log, the file and the next start-up tell the cases apart.
        EXPECT_EQ(r.write_status, SCFG_OK);
        EXPECT_EQ(r.write_log, with_path(c.write_messages));
        EXPECT_EQ(r.value_after_write, "\x07");
        EXPECT_EQ(r.exit_log, lines{"<6>scfg_module exit."});
        EXPECT_EQ(r.leaked, 0);
        EXPECT_EQ(r.file, c.rewritten ? new_content : old_content);
        EXPECT_FALSE(r.temp_left);
        // run() has reset the faults by now, so this start-up is a clean one. After a failed
        // rename the memory held 7 but the file still says 3, so 3 comes back. A row that lost the
        // file only at start-up gives 7, since its write went through.
        EXPECT_EQ(datapath_at_next_start(), c.rewritten ? "\x07" : "\x03");
    }

    std::string path_;
};

TEST_F(FaultSweep, TheCasesAreEveryCallOfACleanSequence)
{
    const sequence_result clean = run([] {});
    check({call::open, 0, "none", lost::nothing, {}, {}, true}, clean);
    unsigned total = 0;
    for (call kind : all_kinds) {
        SCOPED_TRACE(name_of(kind));
        // Rows of one kind must stand in rising order without gaps: the allocation rows must read
        // 1 to 8. A kind with no rows, such as unlink, must not be called at all in a clean
        // sequence.
        std::vector<unsigned> numbers;
        for (const fault_case &c : fault_cases)
            if (c.kind == kind)
                numbers.push_back(c.n);
        std::vector<unsigned> expected;
        for (unsigned n = 1; n <= clean.calls.at(kind); ++n)
            expected.push_back(n);
        EXPECT_EQ(numbers, expected);
        total += clean.calls.at(kind);
    }
    // Catches a row whose kind is absent from all_kinds, which the loop would never look at.
    EXPECT_EQ(total, fault_cases.size());
}

class FaultSweepCall : public FaultSweep, public ::testing::WithParamInterface<fault_case> {};

TEST_P(FaultSweepCall, FailsCleanly)
{
    const fault_case &c = GetParam();
    check(c, run([&c] { host_faults::fail_nth(c.kind, c.n); }));
}

// A read that comes up one byte short is refused like a failed one.
class FaultSweepShortRead : public FaultSweep, public ::testing::WithParamInterface<fault_case> {};

TEST_P(FaultSweepShortRead, IsRefusedCleanly)
{
    const fault_case &c = GetParam();
    // short_read() needs only the number, as reads() passes on rows of kind read alone. The row's
    // messages hold unchanged: a read cut short is reported as an input/output error too.
    check(c, run([&c] { host_faults::short_read(c.n); }));
}

std::vector<fault_case> reads()
{
    std::vector<fault_case> found;
    for (const fault_case &c : fault_cases)
        if (c.kind == call::read)
            found.push_back(c);
    return found;
}

// Gives names such as allocation3, which a test filter can pick. A pair of kind and number may
// stand in the table only once, since googletest refuses duplicate names.
std::string case_name(const ::testing::TestParamInfo<fault_case> &info)
{
    return std::string(name_of(info.param.kind)) + std::to_string(info.param.n);
}

INSTANTIATE_TEST_SUITE_P(StartupAndWrite, FaultSweepCall, ::testing::ValuesIn(fault_cases),
                         case_name);
INSTANTIATE_TEST_SUITE_P(StartupAndWrite, FaultSweepShortRead, ::testing::ValuesIn(reads()),
                         case_name);

} // namespace
