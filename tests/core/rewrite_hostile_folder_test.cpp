// SPDX-License-Identifier: GPL-2.0-only
// The rewrite in a folder that someone else can write: what sits at the file's name
// is checked once and used as checked, and only a regular file is read or replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

namespace fs = std::filesystem;
using test_support::log_lines;
using test_support::value_of;
using lines = std::vector<std::string>;

const std::string battery = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n";
const std::string secret = "STRING CFG_ID_PASSWD = s3cr3tPassw0;\n";

using RewriteHostileFolder = test_support::started_store;

// The bytes at a name, not following a link there (empty for a link or nothing).
std::string bytes_at(const std::string &name)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::string bytes;
    if (fd < 0)
        return bytes;
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// Someone exchanges the file with a link to a file the writer may read but must not
// copy, over and over, while the store writes: no write reads through a link put in
// the file's place after it was resolved, so the other file's bytes never reach a
// file at the configuration file's names.
TEST_F(RewriteHostileFolder, AnExchangeWithALinkIsNeverReadThrough)
{
    fs::create_directory(dir_.file("vault"));
    const std::string other = dir_.file("vault/private");
    test_support::write_file(other, secret);
    start(battery);
    const std::string link = dir_.file("link");
    fs::create_symlink(other, link);

    std::atomic<bool> stop{false};
    std::thread exchanger([&] {
        while (!stop)
            (void)renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    int copied = 0;
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(write_datapath_mode(static_cast<uint8_t>(i)), SCFG_OK);
        for (const std::string &name : {path_, link})
            copied += bytes_at(name).find("PASSWD") != std::string::npos;
        host_log::clear();
    }
    stop = true;
    exchanger.join();
    EXPECT_EQ(copied, 0);
}

// Whether the file system that holds `folder` refuses to open device nodes.
bool mounted_nodev(const std::string &folder)
{
    struct statvfs fs_info {};
    return statvfs(folder.c_str(), &fs_info) == 0 && (fs_info.f_flag & ST_NODEV) != 0;
}

// Start-up, a write and the lint's load meet a FIFO, a socket, a device node or a
// link to one at the file's name: refused at once, in words, nothing waits, and
// nothing is put in its place.
TEST_F(RewriteHostileFolder, OnlyARegularFileIsReadOrReplaced)
{
    struct special_case {
        const char *what;
        std::function<bool(const std::string &)> make; // false: cannot be made here
        const char *reason = "not a regular file";
    };
    const special_case cases[] = {
        {"a FIFO", [](const std::string &p) { return mkfifo(p.c_str(), 0666) == 0; }},
        {"a link to a FIFO",
         [&](const std::string &p) {
             const std::string fifo = dir_.file("fifo");
             return mkfifo(fifo.c_str(), 0666) == 0 && symlink(fifo.c_str(), p.c_str()) == 0;
         }},
        {"a socket",
         [](const std::string &p) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", p.c_str());
             const bool bound =
                 bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
             close(s);
             return bound;
         },
         // A socket cannot be opened at all.
         "No such device or address"},
        // A device node of the folder's own (only root can make one): like /dev/null.
        // On a file system mounted nodev (a container's /tmp) no device node opens at
        // all, and the open's own refusal is the reason.
        {"a link to a device node",
         [&](const std::string &p) {
             const std::string node = dir_.file("null");
             return mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                    symlink(node.c_str(), p.c_str()) == 0;
         },
         mounted_nodev(dir_.path()) ? "Permission denied" : "not a regular file"},
    };
    for (const special_case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            fs::remove_all(entry.path());
        if (!c.make(path_)) {
            std::printf("not run as this user: %s\n", c.what);
            continue;
        }
        const auto before = fs::symlink_status(path_).type();
        start_again();
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x01");
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        EXPECT_EQ(log_lines(), (lines{"<6>Open file failed",
                                      "<4>ax-scfg: " + path_ + " cannot be read: " + c.reason +
                                          "; CFG_ID_DATAPATH_MODE is kept in memory only"}));
        EXPECT_EQ(fs::symlink_status(path_).type(), before);
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
        stop();
    }
}

// A link at the file's name in a folder that others can write is followed only
// when its owner is the one who follows it or owns the folder, at start-up as at a
// write; in a folder only its owner can write, every link is followed as before.
// Owners other than the test's own need root to give.
TEST_F(RewriteHostileFolder, LinksInSharedFoldersAreFollowedByTheKernelsRule)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link another owner needs root";
    const uid_t other = 4242;
    const std::string target = dir_.file("vault/private");
    const std::string line = "CHAR CFG_ID_DATAPATH_MODE = 0x5;\n";
    struct link_case {
        const char *what;
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    } cases[] = {
        {"another user's link in a folder others can write", 0777, 0, other, false},
        {"the follower's own link there", 0777, 0, 0, true},
        {"the folder owner's link there", 0777, other, other, true},
        {"a group-writable folder", 0775, 0, other, false},
        {"another user's link in a folder only its owner writes", 0755, 0, other, true},
    };
    for (const link_case &c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        for (const auto &entry : fs::directory_iterator(dir_.path()))
            fs::remove_all(entry.path());
        fs::create_directory(dir_.file("vault"));
        test_support::write_file(target, line);
        ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
        ASSERT_EQ(lchown(path_.c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(chown(dir_.path().c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(dir_.path().c_str(), c.folder_mode), 0);
        start_again();
        EXPECT_EQ(value_of("DATAPATH_MODE"), c.followed ? "\x05" : "\x01");
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        const lines logged = log_lines();
        if (c.followed) {
            EXPECT_EQ(logged, lines{});
            EXPECT_NE(test_support::read_file(target), line);
        } else {
            ASSERT_FALSE(logged.empty());
            EXPECT_EQ(logged.back(), "<4>ax-scfg: " + path_ +
                                         " cannot be read: Permission denied; "
                                         "CFG_ID_DATAPATH_MODE is kept in memory only");
            EXPECT_EQ(test_support::read_file(target), line);
        }
        EXPECT_TRUE(fs::is_symlink(path_));
    }
    stop();
    ASSERT_EQ(chown(dir_.path().c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
}

} // namespace
