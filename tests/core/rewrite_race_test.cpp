// SPDX-License-Identifier: GPL-2.0-only
// Someone who can write the configuration folder moves between any two steps of a
// write, a new-file write, a read and an unset run by root: a link swapped in at the
// name, the folder exchanged with a link to a root-only folder, the file replaced.
// Each operation then fails in words or works on the folder and file it checked:
// the root-only folder's file is never read, replaced or given the attacker's
// content, and no temporary file is left in either folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "core/file/tool_only/item_removal.h"
#include "core/module/apply_file.h"
#include "host/faults.h"
#include "tests/support/started_store.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::value_of;
using test_support::write_file;

constexpr uid_t attacker = 4242;
const std::string secret = "STRING CFG_ID_MODEL_NAME = secret;\nCHAR CFG_ID_DATAPATH_MODE = 9;\n";
const std::string theirs = "CHAR CFG_ID_DATAPATH_MODE = 3;\n";

struct move {
    const char *what;
    std::function<void(const std::string &top)> act;
};

void attackers_link(const std::string &target, const std::string &at)
{
    fs::create_symlink(target, at);
    ASSERT_EQ(lchown(at.c_str(), attacker, attacker), 0);
}

const std::vector<move> moves = {
    {"a link swapped in at the name",
     [](const std::string &top) {
         fs::remove(top + "/att/scfg.txt");
         attackers_link(top + "/victim/scfg.txt", top + "/att/scfg.txt");
     }},
    {"the folder exchanged with a link to another folder",
     [](const std::string &top) {
         attackers_link(top + "/victim", top + "/att.link");
         ASSERT_EQ(renameat2(AT_FDCWD, (top + "/att").c_str(), AT_FDCWD,
                             (top + "/att.link").c_str(), RENAME_EXCHANGE),
                   0);
     }},
    {"the file replaced",
     [](const std::string &top) {
         write_file(top + "/att/other", "CHAR CFG_ID_DATAPATH_MODE = 1;\n");
         ASSERT_EQ(rename((top + "/att/other").c_str(), (top + "/att/scfg.txt").c_str()), 0);
     }},
};

bool kept_nothing_in_memory()
{
    for (const std::string &line : test_support::log_lines())
        if (line.find("kept in memory only") != std::string::npos)
            return false;
    return true;
}

struct operation {
    const char *what;
    bool file_there;
    // Runs the operation; true when it reports success.
    std::function<bool(const std::string &path)> run;
};

const std::vector<operation> operations = {
    {"a write", true,
     [](const std::string &) {
         const uint8_t seven = 7;
         host_log::clear();
         (void)scfg_write(0, "DATAPATH_MODE", 1, &seven);
         return kept_nothing_in_memory();
     }},
    {"a new-file write", false,
     [](const std::string &) {
         const uint8_t seven = 7;
         host_log::clear();
         (void)scfg_write(0, "DATAPATH_MODE", 1, &seven);
         return kept_nothing_in_memory();
     }},
    {"a read", true,
     [](const std::string &path) {
         const bool loaded = parse_scfg_file(path.c_str()).status == 0;
         EXPECT_NE(value_of("MODEL_NAME").rfind("secret", 0), 0u) << "the root-only file was read";
         return loaded;
     }},
    {"an unset", true,
     [](const std::string &path) {
         const cfg_item *item = lookup_config_item_by_id("DATAPATH_MODE");
         return remove_item_lines(path.c_str(), &item, 1).ok();
     }},
};

class RewriteRace : public test_support::started_store {
protected:
    void SetUp() override
    {
        started_store::SetUp();
        top_ = dir_.path();
        path_ = top_ + "/att/scfg.txt";
    }

    // The root-only folder with its file, and the attacker's folder (others may
    // write it, and its parent) with theirs, or none.
    void prepare(bool file_there)
    {
        stop();
        for (const auto &entry : fs::directory_iterator(top_))
            fs::remove_all(entry.path());
        ASSERT_EQ(chmod(top_.c_str(), 0777), 0);
        fs::create_directory(top_ + "/victim");
        ASSERT_EQ(chmod((top_ + "/victim").c_str(), 0700), 0);
        write_file(top_ + "/victim/scfg.txt", secret);
        ASSERT_EQ(chmod((top_ + "/victim/scfg.txt").c_str(), 0600), 0);
        fs::create_directory(top_ + "/att");
        ASSERT_EQ(chmod((top_ + "/att").c_str(), 0777), 0);
        start(file_there ? &theirs : nullptr);
        if (!file_there)
            fs::remove(path_);
    }

    // Whatever happened, the root-only folder is as it was, and no folder holds a
    // temporary file.
    void check_nothing_gained()
    {
        EXPECT_EQ(read_file(top_ + "/victim/scfg.txt"), secret);
        struct stat st {};
        ASSERT_EQ(stat((top_ + "/victim/scfg.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::vector<std::string> in_victim;
        for (const auto &entry : fs::directory_iterator(top_ + "/victim"))
            in_victim.push_back(entry.path().filename());
        EXPECT_EQ(in_victim, std::vector<std::string>{"scfg.txt"});
        for (const auto &entry : fs::recursive_directory_iterator(top_)) {
            if (!entry.is_symlink()) {
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                    << entry.path();
            }
        }
    }

    std::string top_;
};

TEST_F(RewriteRace, EveryStepOfEveryOperationAgainstEveryMove)
{
    for (const operation &op : operations) {
        prepare(op.file_there);
        host_faults::reset();
        EXPECT_TRUE(op.run(path_)) << op.what << ": the clean run";
        const unsigned steps = host_faults::steps();
        ASSERT_GT(steps, 3u) << op.what;
        for (const move &m : moves)
            for (unsigned step = 1; step <= steps; ++step) {
                SCOPED_TRACE(std::string(op.what) + ", " + m.what + " before step " +
                             std::to_string(step));
                prepare(op.file_there);
                if (!op.file_there && std::string(m.what) == "the file replaced")
                    write_file(top_ + "/att/scfg.txt", theirs); // a file to replace
                host_faults::reset();
                const std::string top = top_;
                host_faults::before_step(step, [&m, top] { m.act(top); });
                (void)op.run(path_);
                host_faults::reset();
                check_nothing_gained();
            }
    }
}

// The name holds another file when the write checks it, just before its rename:
// the write refuses and says so, the other file stays.
TEST_F(RewriteRace, AFileReplacedDuringTheWriteIsNotOverwritten)
{
    prepare(true);
    const std::string top = top_;
    host_faults::before_nth(host_faults::call::same, 1, [top] { moves[2].act(top); });
    const uint8_t seven = 7;
    host_log::clear();
    EXPECT_EQ(scfg_write(0, "DATAPATH_MODE", 1, &seven), SCFG_OK);
    EXPECT_EQ(test_support::log_lines(),
              std::vector<std::string>{"<4>ax-scfg: " + path_ +
                                       " was replaced by another file while being written; "
                                       "CFG_ID_DATAPATH_MODE is kept in memory only"});
    EXPECT_EQ(read_file(path_), "CHAR CFG_ID_DATAPATH_MODE = 1;\n");
    check_nothing_gained();
}

// Where the kernel lets anyone link a file they do not own, a file with a second
// link in a folder that others can write is refused as a link would be.
TEST_F(RewriteRace, AHardLinkInASharedFolderIsRefusedWhereLinksAreUnprotected)
{
    for (const bool unprotected : {true, false}) {
        SCOPED_TRACE(unprotected);
        prepare(true);
        fs::remove(path_);
        fs::create_hard_link(top_ + "/victim/scfg.txt", path_);
        host_faults::hard_links_unprotected(unprotected);
        host_log::clear();
        const uint8_t seven = 7;
        EXPECT_EQ(scfg_write(0, "DATAPATH_MODE", 1, &seven), SCFG_OK);
        const scfg_file_applied read = parse_scfg_file(path_.c_str());
        host_faults::hard_links_unprotected(false);
        if (unprotected) {
            EXPECT_EQ(test_support::log_lines().at(1),
                      "<4>ax-scfg: " + path_ +
                          " cannot be read: Permission denied; CFG_ID_DATAPATH_MODE is kept in "
                          "memory only");
            EXPECT_EQ(read.reason, -EACCES);
            EXPECT_EQ(read_file(path_), secret);
        } else {
            EXPECT_TRUE(test_support::log_lines().empty());
            EXPECT_EQ(read.status, 0);
        }
        EXPECT_EQ(read_file(top_ + "/victim/scfg.txt"), secret); // a rename, never a write into it
    }
}

// The timing trial, bounded: a process of the attacker's own swaps links and
// folders in a loop while root writes and reads, each of root's steps slowed as a
// second processor racing it would see it.  Nothing is gained in any round.
TEST_F(RewriteRace, AnAttackerRacingWritesAndReadsGainsNothing)
{
    prepare(true);
    const pid_t racer = fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        if (setgid(attacker) != 0 || setuid(attacker) != 0)
            _exit(2);
        const std::string att = top_ + "/att", swapped = top_ + "/att.link";
        std::error_code ignored;
        for (unsigned round = 0;; ++round) {
            switch (round % 3) {
            case 0:
                fs::remove(att + "/scfg.txt", ignored);
                fs::create_symlink(top_ + "/victim/scfg.txt", att + "/scfg.txt", ignored);
                break;
            case 1:
                fs::remove(swapped, ignored);
                fs::create_symlink(top_ + "/victim", swapped, ignored);
                (void)renameat2(AT_FDCWD, att.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
                (void)renameat2(AT_FDCWD, att.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
                break;
            default: fs::remove(att + "/scfg.txt", ignored); write_file(att + "/scfg.txt", theirs);
            }
        }
    }
    const timespec pause{0, 20000};
    for (unsigned round = 0; round < 300; ++round) {
        host_faults::reset();
        for (unsigned step = 1; step < 40; ++step)
            host_faults::before_step(step, [&pause] { nanosleep(&pause, nullptr); });
        const uint8_t value = static_cast<uint8_t>(round);
        (void)scfg_write(0, "DATAPATH_MODE", 1, &value);
        (void)parse_scfg_file(path_.c_str());
        EXPECT_NE(value_of("MODEL_NAME").rfind("secret", 0), 0u) << round;
        EXPECT_EQ(read_file(top_ + "/victim/scfg.txt"), secret) << round;
    }
    host_faults::reset();
    kill(racer, SIGKILL);
    int status = 0;
    waitpid(racer, &status, 0);
    check_nothing_gained();
}

} // namespace
