// SPDX-License-Identifier: GPL-2.0-only
// The rewrite among other writers: the folder's lock, a writer killed while it
// holds it, and the names earlier writers (or anyone who can write the folder) left.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/faults.h"
#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using test_support::datapath_line;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

const std::string battery = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";

class RewriteWriters : public test_support::started_store {
protected:
    // The names in the folder beside the file, sorted.
    lines others() const
    {
        lines names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename() != "scfg.txt" && entry.path().filename() != "scfg.txt.lock")
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A writer stopped by SIGKILL between writing its temporary file and renaming it,
// with the lock held: the system drops the lock with the process, and the next
// writer removes the leftover and writes.
TEST_F(RewriteWriters, AWriterKilledHoldingTheLockStopsNoOne)
{
    start(battery);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host_faults::before_nth(host_faults::call::rename, 1, [] { raise(SIGKILL); });
        (void)write_datapath_mode(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const lines left = others();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("scfg.txt.tmp-", 0), 0u) << left[0];
    EXPECT_EQ(file(), battery);

    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(file(), battery + datapath_line + "\n");
    EXPECT_EQ(others(), lines{});
    EXPECT_TRUE(log_lines().empty());
}

// What sits at a leftover name cannot stop a write: a regular file there is
// removed, a folder or a link stays as it is (and what the link names too).
TEST_F(RewriteWriters, PlantedLeftoversDoNotStopAWrite)
{
    start(battery);
    const std::string elsewhere = dir_.file("elsewhere");
    test_support::write_file(elsewhere, "untouched\n");
    const std::filesystem::path folder = dir_.path();
    std::filesystem::create_directory(folder / "scfg.txt.tmp");
    std::filesystem::create_directory(folder / "scfg.txt.tmp-AAAAAA");
    std::filesystem::create_symlink(elsewhere, folder / "scfg.txt.tmp-BBBBBB");
    std::filesystem::create_symlink(folder / "none", folder / "scfg.txt.tmp-CCCCCC");
    test_support::write_file(dir_.file("scfg.txt.tmp-DDDDDD"), "half a file");
    test_support::write_file(dir_.file("scfg.txt.tmpfoo"), "an old writer's");

    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    EXPECT_EQ(file(), battery + datapath_line + "\n");
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(others(), (lines{"elsewhere", "scfg.txt.tmp", "scfg.txt.tmp-AAAAAA",
                               "scfg.txt.tmp-BBBBBB", "scfg.txt.tmp-CCCCCC"}));
    EXPECT_EQ(test_support::read_file(elsewhere), "untouched\n");
}

// Another writer that keeps the lock: this one waits its bound, then keeps the
// value in memory and says what it waited for.
TEST_F(RewriteWriters, ALockHeldTooLongFailsInWords)
{
    start(battery);
    const int held = open(dir_.file("scfg.txt.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
    const auto waited = std::chrono::steady_clock::now() - before;
    close(held);
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::seconds(60)); // bounded, on however slow a machine
    EXPECT_EQ(file(), battery);
    EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    EXPECT_EQ(log_lines(), (lines{"<4>ax-scfg: " + path_ +
                                  " stayed locked by another writer of its .lock file for 5 s; "
                                  "CFG_ID_DATAPATH_MODE is kept in memory only"}));
}

// A user who may only read the folder and the file holds every lock it can take
// (the folder's, the file's, the lock file's if it could open it): no write waits.
TEST_F(RewriteWriters, AReaderCannotHoldWritesBack)
{
    start(battery);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(write_datapath_mode(6), SCFG_OK); // the lock file is there, the writers'
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        if (setgid(4242) != 0 || setuid(4242) != 0)
            _exit(2);
        const int folder = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
        const int file = open(path_.c_str(), O_RDONLY);
        const int lock = open(dir_.file("scfg.txt.lock").c_str(), O_RDONLY);
        const bool held =
            folder >= 0 && file >= 0 && flock(folder, LOCK_EX) == 0 && flock(file, LOCK_EX) == 0;
        char c = held && lock < 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the reader took its locks, and could not open the lock file";
    // A write that waited for a lock would have given up with a warning.
    EXPECT_EQ(write_datapath_mode(7), SCFG_OK);
    (void)!write(done[1], &c, 1);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(file(), battery + datapath_line + "\n");
    EXPECT_TRUE(log_lines().empty());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// A folder that its writer may search and write but not list (no read bit): the
// file in it is read at start-up and rewritten, as by its path, with only the steps
// that need the folder open for reading (the leftovers' scan, the folder's flush)
// left out.
TEST_F(RewriteWriters, AFolderThatCannotBeListedIsReadAndWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the folder another owner needs root";
    start(battery);
    ASSERT_EQ(chown(dir_.path().c_str(), 4242, 4242), 0);
    ASSERT_EQ(chown(path_.c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0300), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        if (setgid(4242) != 0 || setuid(4242) != 0)
            _exit(2);
        start_again();
        if (value_of("BATTERY_BACKUP") != std::string("\x02\0\0\0", 4))
            _exit(3); // start-up did not read the file
        if (write_datapath_mode(7) != SCFG_OK || !log_lines().empty())
            _exit(4); // the write did not reach the file
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no uid 4242, 3: not read, 4: not written";
    EXPECT_EQ(file(), battery + datapath_line + "\n");
}

} // namespace
