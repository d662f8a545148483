// SPDX-License-Identifier: GPL-2.0-only
// The rewrite of a configuration file that is a symbolic link: the file that the
// link chain ends at is replaced in its own folder, every link stays as it was, and
// a path the system will not walk is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::datapath_line;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

const std::string battery = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";

struct link_case {
    const char *what;
    // Links made in order, each as (name, target text), names relative to the
    // test's folder; scfg.txt is always one of them.
    std::vector<std::pair<std::string, std::string>> links;
    std::string target; // the file the chain ends at, relative to the folder
    bool target_exists; // holds `battery` before the write, mode 0640
};

void PrintTo(const link_case &c, std::ostream *os)
{
    *os << c.what;
}

class RewriteThroughLink : public test_support::started_store,
                           public ::testing::WithParamInterface<link_case> {
protected:
    void make(const link_case &c)
    {
        fs::create_directories(dir_.file("flash/v2"));
        for (const auto &[name, target] : c.links)
            fs::create_symlink(target, dir_.file(name));
        if (c.target_exists) {
            test_support::write_file(dir_.file(c.target), battery);
            ASSERT_EQ(chmod(dir_.file(c.target).c_str(), 0640), 0);
        }
    }

    void expect_links_kept(const link_case &c)
    {
        for (const auto &[name, target] : c.links) {
            ASSERT_TRUE(fs::is_symlink(dir_.file(name))) << name;
            EXPECT_EQ(fs::read_symlink(dir_.file(name)).string(), target) << name;
        }
    }

    // Every file below the test's folder that is not a link, as a relative name; the
    // writers' lock files beside the files apart.
    lines regular_files() const
    {
        lines found;
        for (const auto &entry : fs::recursive_directory_iterator(dir_.path()))
            if (!entry.is_symlink() && entry.is_regular_file() &&
                entry.path().extension() != ".lock")
                found.push_back(fs::relative(entry.path(), dir_.path()).string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_P(RewriteThroughLink, ReplacesTheFileTheChainEndsAt)
{
    const link_case &c = GetParam();
    make(c);
    start(nullptr);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    const std::string target = dir_.file(c.target);
    EXPECT_EQ(test_support::read_file(target),
              (c.target_exists ? battery : "") + datapath_line + "\n");
    // No log beyond the loads of a missing file; no warning.
    for (const std::string &line : log_lines())
        EXPECT_EQ(line, "<6>Open file failed");
    expect_links_kept(c);
    // The temporary file was made beside the target and renamed over it: no other
    // file came, none is left.
    EXPECT_EQ(regular_files(), lines{c.target});
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.target_exists ? 0640u : 0600u);

    start_again();
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    EXPECT_EQ(value_of("BATTERY_BACKUP"), c.target_exists ? "\x02\0\0\0"s : "\x01\0\0\0"s);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, RewriteThroughLink,
    ::testing::Values(
        link_case{
            "a link into another folder", {{"scfg.txt", "flash/scfg.txt"}}, "flash/scfg.txt", true},
        // Each relative link is read from its own folder, not from the first one's.
        link_case{"a chain across folders",
                  {{"flash/current", "v2/scfg.txt"}, {"scfg.txt", "flash/current"}},
                  "flash/v2/scfg.txt",
                  true},
        link_case{"a link that dangles", {{"scfg.txt", "flash/scfg.txt"}}, "flash/scfg.txt", false},
        link_case{"a chain that dangles",
                  {{"flash/current", "v2/scfg.txt"}, {"scfg.txt", "flash/current"}},
                  "flash/v2/scfg.txt",
                  false}),
    [](const ::testing::TestParamInfo<link_case> &info) {
        std::string name;
        for (const char ch : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
        return name;
    });

using RewriteLinkRefused = test_support::started_store;

// A path the system's walk refuses is one that cannot be read: nothing is written
// and nothing is created, wherever the links point.
TEST_F(RewriteLinkRefused, LoopsLongChainsAndMissingFoldersAreNotWritten)
{
    struct refused_case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;
        const char *reason;
    };
    std::vector<refused_case> cases = {
        {"a loop",
         {{"scfg.txt", "other"}, {"other", "scfg.txt"}},
         "Too many levels of symbolic links"},
        {"a link into a missing folder",
         {{"scfg.txt", "nowhere/scfg.txt"}},
         "No such file or directory"},
    };
    // Forty links are as many as one walk follows; this chain has 41.
    refused_case long_chain{
        "a chain of 41 links", {{"scfg.txt", "l1"}}, "Too many levels of symbolic links"};
    for (int i = 1; i < 41; ++i)
        long_chain.links.push_back({"l" + std::to_string(i), "l" + std::to_string(i + 1)});
    cases.push_back(long_chain);

    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            fs::remove_all(entry.path());
        for (const auto &[name, target] : c.links)
            fs::create_symlink(target, dir_.file(name));
        start(nullptr);
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        lines logged = log_lines();
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), "<4>ax-scfg: " + path_ + " cannot be read: " + c.reason +
                                     "; CFG_ID_DATAPATH_MODE is kept in memory only");
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
        size_t entries = 0;
        for (const auto &entry : fs::recursive_directory_iterator(dir_.path())) {
            EXPECT_TRUE(entry.is_symlink()) << entry.path();
            ++entries;
        }
        EXPECT_EQ(entries, c.links.size());
    }
}

using RewriteOwner = test_support::started_store;

// Rewritten by a process that may give owners (the board's module; root here), the
// file keeps its owner and group; the link keeps its own.
TEST_F(RewriteOwner, TheReplacedFileKeepsItsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs root";
    fs::create_directories(dir_.file("flash"));
    const std::string target = dir_.file("flash/scfg.txt");
    test_support::write_file(target, battery);
    ASSERT_EQ(chown(target.c_str(), 4321, 8765), 0);
    fs::create_symlink("flash/scfg.txt", path_);
    ASSERT_EQ(lchown(path_.c_str(), 1234, 5678), 0);
    start(nullptr);
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(test_support::read_file(target), battery + datapath_line + "\n");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

} // namespace
