// SPDX-License-Identifier: GPL-2.0-only
// The OS abstraction layer over POSIX: flags, exact modes, whole reads, writes
// that follow one another, the replacement calls, and the faults tests inject.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/seam/kernel_api.h"
#include "host/faults.h"
#include "tests/support/store_fixture.h"

namespace {

using host_faults::call;

// Each test gets its own temp_dir, but the fault state lives outside the fixture and outlasts a
// test. Resetting on both sides keeps a fault or power cut that one test armed out of the next,
// even when a failed ASSERT ends the test early, and restarts the call counts that tests compare.
class HostOsal : public ::testing::Test {
protected:
    void SetUp() override { host_faults::reset(); }
    void TearDown() override { host_faults::reset(); }

    std::string path(const char *name) const { return dir_.file(name); }

    static void put(const std::string &file, const std::string &bytes)
    {
        test_support::write_file(file, bytes);
    }
    static std::string content(const std::string &file) { return test_support::read_file(file); }
    // The mask drops the file-type bits and keeps the permission, setuid, setgid and sticky bits,
    // so 0100640 comes back as 0640. If stat fails, the zeroed struct gives 0 and the test goes
    // on, already marked as failed.
    static unsigned mode_of(const std::string &file)
    {
        struct stat st {};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    // F_GETFD fails on a closed descriptor. The answer holds only until the number is used again,
    // so ask before anything else opens a file.
    static bool is_open(int32_t handle) { return fcntl(handle, F_GETFD) != -1; }

    test_support::temp_dir dir_;
};

// Restores the process's umask when the test ends.
class umask_scope {
public:
    // umask sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, and a copy of this object would restore it a second time, hence the deleted
    // copies.
    explicit umask_scope(mode_t mask) : old_(umask(mask)) {}
    umask_scope(const umask_scope &) = delete;
    umask_scope &operator=(const umask_scope &) = delete;
    ~umask_scope() { umask(old_); }

private:
    mode_t old_;
};

TEST_F(HostOsal, FlagsAreTheLayersOwn)
{
    const std::string file = path("f");
    put(file, "old");

    struct flag_case {
        uint32_t flags;
        bool opens, reads, writes;
        const char *after; // the content after opening (and writing "new")
    } cases[] = {
        {AX_O_RDONLY, true, true, false, "old"},
        {AX_O_WRONLY, true, false, true, "new"},
        {AX_O_RDWR, true, true, true, "new"},
        {AX_O_RDWR | AX_O_TRUNC, true, true, true, "new"},
        {AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, true, true, true, "new"},
        {AX_O_WRONLY | AX_O_CREAT | AX_O_EXCL, false, false, false, "old"},
        {3, false, false, false, "old"},                 // no such access mode
        {AX_O_RDWR | 0x4000, false, false, false, "old"}, // no such flag
    };
    for (const flag_case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        // The case before may have left "new" or truncated the file, and the AX_O_EXCL case needs
        // the file to exist.
        put(file, "old");
        const int32_t h = ax_file_open(file.c_str(), c.flags, 0644);
        ASSERT_EQ(h >= 0, c.opens);
        if (h < 0)
            continue;
        EXPECT_GE(h, 0);
        // No case asks for close-on-exec; the layer has to set it by itself.
        EXPECT_TRUE(fcntl(h, F_GETFD) & FD_CLOEXEC);
        char bytes[8] = {};
        // The read comes before the write on purpose. With AX_O_RDWR it takes the three bytes of
        // "old", and the write must still land at offset 0: a read that moved the position would
        // leave "oldnew". As both words are three bytes long, "new" is the result with or without
        // AX_O_TRUNC.
        EXPECT_EQ(ax_file_read(h, bytes, 3) >= 0, c.reads);
        EXPECT_EQ(ax_file_write(h, "new", 3) == 3, c.writes);
        EXPECT_EQ(ax_file_close(h), 0);
        EXPECT_EQ(content(file), c.after);
    }
    EXPECT_EQ(ax_file_open(path("missing").c_str(), AX_O_RDONLY, 0), -ENOENT);
    EXPECT_EQ(ax_file_open(nullptr, AX_O_RDONLY, 0), -EINVAL);
}

TEST_F(HostOsal, ACreatedFileGetsExactlyItsModeWhateverTheUmask)
{
    // Numbers the files so that each of the 18 opens creates one: AX_O_EXCL refuses a name already
    // there, and an existing file would keep its old mode.
    int n = 0;
    for (mode_t mask : {077, 022, 0}) {
        umask_scope scope(mask);
        // A plain open with 0644 under umask 077 would leave 0600, and 0751 under 022 would be the
        // one mode here that loses nothing, so each mode is tried under each mask.
        for (uint32_t mode : {0600u, 0644u, 0751u})
            for (uint32_t how :
                 {AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, AX_O_WRONLY | AX_O_CREAT | AX_O_EXCL}) {
                const std::string file = path("new") + std::to_string(n++);
                const int32_t h = ax_file_open(file.c_str(), how, mode);
                ASSERT_GE(h, 0);
                ax_file_info info{};
                // The mode is checked through the handle while the file is open and once more by
                // path after the close.
                EXPECT_EQ(ax_file_stat(h, &info), 0);
                EXPECT_EQ(info.mode, mode);
                EXPECT_EQ(ax_file_close(h), 0);
                EXPECT_EQ(mode_of(file), mode) << std::oct << mask << " " << how;
            }
    }

    // Only a file this open created: an existing one keeps the mode it has.
    umask_scope scope(022);
    const std::string file = path("kept");
    put(file, "x");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    // The umask 022 takes nothing from 0600, so a mode wrongly applied to the existing file would
    // show up as 0600 instead of 0640. The truncation still happens.
    const int32_t h = ax_file_open(file.c_str(), AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, 0600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ax_file_close(h), 0);
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(content(file), "");
}

TEST_F(HostOsal, SizesBeyondThirtyTwoBitsCannotBeTold)
{
    const std::string file = path("f");
    // The length is passed because the text holds a zero byte; without it the string would end
    // after "abc" and the size would be 3, not 7.
    put(file, std::string("abc\0efg", 7));
    int32_t h = ax_file_open(file.c_str(), AX_O_RDWR, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ax_file_size(h), 7u);
    // Growing the file with ftruncate sets the size without writing 4 GiB of data. 0xFFFFFFFE is
    // still told exactly, whereas 0x100000000 would become 0 if cut to 32 bits; the layer answers
    // 0xFFFFFFFF for it instead.
    ASSERT_EQ(ftruncate(h, 0xFFFFFFFEll), 0);
    EXPECT_EQ(ax_file_size(h), 0xFFFFFFFEu);
    ASSERT_EQ(ftruncate(h, 0x100000000ll), 0);
    EXPECT_EQ(ax_file_size(h), 0xFFFFFFFFu);
    EXPECT_EQ(ax_file_close(h), 0);
    EXPECT_EQ(ax_file_size(h), 0u); // no longer a handle, as in the module
}

TEST_F(HostOsal, AReadIsWholeFromTheStart)
{
    const std::string file = path("f");
    const int32_t h = ax_file_open(file.c_str(), AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, 0644);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ax_file_write(h, "abc", 3), 3);
    // An empty write returns 0 and leaves the position alone, so "defg" still follows "abc"
    // directly.
    EXPECT_EQ(ax_file_write(h, "", 0), 0);
    EXPECT_EQ(ax_file_write(h, "defg", 4), 4); // follows the write before
    char bytes[16] = {};
    EXPECT_EQ(ax_file_read(h, bytes, 7), 7); // from the start, not the position
    EXPECT_EQ(std::string(bytes, 7), "abcdefg");
    EXPECT_EQ(ax_file_read(h, bytes, 16), 7); // the end of the file ends the read
    EXPECT_EQ(ax_file_read(h, bytes, 0), 0);
    EXPECT_EQ(ax_file_sync(h), 0);
    EXPECT_EQ(ax_file_close(h), 0);
    EXPECT_EQ(content(file), "abcdefg");

    // A folder opens but cannot be read.
    const int32_t d = ax_file_open(dir_.path().c_str(), AX_O_RDONLY, 0);
    ASSERT_GE(d, 0);
    EXPECT_EQ(ax_file_read(d, bytes, 1), -EISDIR);
    EXPECT_EQ(ax_file_close(d), 0);
}

TEST_F(HostOsal, ShortAndFailedReads)
{
    const std::string file = path("f");
    put(file, "abcdef");
    const int32_t h = ax_file_open(file.c_str(), AX_O_RDONLY, 0);
    ASSERT_GE(h, 0);
    char bytes[8] = {};

    // Both faults are armed before the first read and count the same reads: the first is whole,
    // the second comes back one byte short, the third fails and the fourth is whole again, since
    // each fault strikes once.
    host_faults::short_read(2);
    host_faults::fail_nth(call::read, 3);
    EXPECT_EQ(ax_file_read(h, bytes, 6), 6);
    // Clearing the buffer shows that the short read left the sixth byte untouched; otherwise the
    // "f" of the first read would still be there.
    std::memset(bytes, 0, sizeof(bytes));
    EXPECT_EQ(ax_file_read(h, bytes, 6), 5);
    EXPECT_EQ(std::string(bytes, 6), std::string("abcde\0", 6));
    EXPECT_EQ(ax_file_read(h, bytes, 6), -EIO);
    EXPECT_EQ(ax_file_read(h, bytes, 6), 6);
    EXPECT_EQ(host_faults::calls(call::read), 4u);

    // The count starts at the arming, not at the last reset: four reads have already been made,
    // yet 1 means the very next one.
    host_faults::short_read(1); // nothing to take a byte from: a failure
    EXPECT_EQ(ax_file_read(h, bytes, 0), -EIO);
    EXPECT_EQ(ax_file_close(h), 0);
}

// The folder's handle: every call in it takes one name and walks no path.
TEST_F(HostOsal, CallsInTheFolderOfAHandle)
{
    char name[AX_NAME_MAX + 1];
    // No file "a" exists yet. The call opens the folder that would hold it and stores the last
    // name of the path in the buffer, which needs room for AX_NAME_MAX characters and the ending
    // zero.
    const int32_t folder = ax_folder_open(path("a").c_str(), name);
    ASSERT_GE(folder, 0);
    EXPECT_STREQ(name, "a");
    put(path("a"), "old");

    // This must be a writable array, since the call replaces the X's in place and the later calls
    // use the resulting name.
    char temp[] = "a.tmp-XXXXXX";
    const int32_t h = ax_file_create_temp_at(folder, temp, 0640);
    ASSERT_GE(h, 0);
    EXPECT_NE(std::string(temp), "a.tmp-XXXXXX");
    EXPECT_EQ(ax_file_write(h, "new", 3), 3);
    ax_file_info info{};
    EXPECT_EQ(ax_file_stat(h, &info), 0);
    EXPECT_EQ(info.mode, 0640u);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.links, 1u);
    EXPECT_EQ(ax_file_close(h), 0);

    const int32_t read = ax_file_open_at(folder, "a", AX_O_RDONLY | AX_O_REGULAR, 0);
    ASSERT_GE(read, 0);
    // The comparison is between files, not names. The handle stays on the old file across the
    // rename below, so the same question about "a" changes from 1 to 0. A name that is not there
    // gives 0 and no error.
    EXPECT_EQ(ax_file_same_at(read, folder, "a"), 1);
    EXPECT_EQ(ax_file_same_at(read, folder, temp), 0);
    EXPECT_EQ(ax_file_same_at(read, folder, "none"), 0);
    // The refused rename must leave both names as they were, because the next call renames the
    // same temporary file over "a".
    EXPECT_EQ(ax_file_rename_at(folder, temp, "a", AX_RENAME_NOREPLACE), -EEXIST);
    EXPECT_EQ(ax_file_rename_at(folder, temp, "a", 0), 0);
    EXPECT_EQ(content(path("a")), "new");
    EXPECT_EQ(ax_file_same_at(read, folder, "a"), 0); // the name holds another file now
    EXPECT_EQ(ax_file_close(read), 0);
    EXPECT_EQ(ax_file_rename_at(folder, temp, "a", 0), -ENOENT);
    EXPECT_EQ(ax_file_rename_at(folder, "a", "b", AX_RENAME_NOREPLACE), 0);
    EXPECT_EQ(ax_folder_sync(folder), 0);

    // Leftovers: regular files with the prefix only.
    put(path("b.tmp"), "");
    put(path("b.tmp-123456"), "");
    put(path("b.tmpx"), "");
    std::filesystem::create_directory(path("b.tmp-dir"));
    std::filesystem::create_symlink("b", path("b.tmp-link"));
    // The prefix is matched as plain text: "b.tmp" itself, "b.tmp-123456" and "b.tmpx" make the 3.
    // The folder and the link match it too but are not regular files, and "b" is shorter than the
    // prefix.
    EXPECT_EQ(ax_file_remove_leftovers_at(folder, "b.tmp"), 3);
    EXPECT_TRUE(std::filesystem::exists(path("b.tmp-dir")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("b.tmp-link")));
    EXPECT_EQ(content(path("b")), "new");

    // The link is judged as a link, although the "b" it points to is a regular file. The refusal
    // is the layer's own error number.
    EXPECT_EQ(ax_file_unlink_at(folder, "b.tmp-link"), -AX_ENOTREG);
    EXPECT_EQ(ax_file_unlink_at(folder, "b.tmp-dir"), -AX_ENOTREG);
    EXPECT_EQ(ax_file_unlink_at(folder, "b"), 0);
    EXPECT_EQ(ax_file_unlink_at(folder, "b"), -ENOENT);
    // There is no "sub" here, so a look-up would have given -ENOENT; the slash alone gets the name
    // refused.
    EXPECT_EQ(ax_file_open_at(folder, "sub/x", AX_O_RDONLY, 0), -EINVAL); // one name only
    // The last name is not followed when it is a link, so the error is -ELOOP and not the -ENOENT
    // that its removed target would give.
    EXPECT_EQ(ax_file_open_at(folder, "b.tmp-link", AX_O_RDONLY, 0), -ELOOP);
    EXPECT_EQ(ax_file_open_at(folder, "b.tmp-dir", AX_O_RDONLY | AX_O_REGULAR, 0), -EISDIR);
    ax_folder_close(folder);
    EXPECT_EQ(ax_file_close(-1), -EBADF);
}

// The folder is reached once, each link of the walk followed only under the rule;
// the file itself need not be there.
TEST_F(HostOsal, TheFolderOfAPathFollowsLinksUnderTheRule)
{
    namespace fs = std::filesystem;
    fs::create_directory(path("sub"));
    put(path("sub/there"), "x");
    fs::create_symlink("sub/there", path("to_there"));
    // The target does not exist, yet its folder does, which is enough for the walk. In
    // "to_nowhere" the folder itself is missing.
    fs::create_symlink("sub/later", path("to_later"));
    fs::create_symlink("sub", path("to_sub"));
    fs::create_symlink(path("sub"), path("to_sub_absolute"));
    fs::create_symlink("loop", path("loop"));
    fs::create_symlink("none/x", path("to_nowhere"));
    // The temporary folder's own path may contain links, while /proc shows the resolved one, so
    // the expected paths are built from the canonical form.
    const std::string real_dir = fs::canonical(dir_.path()).string();
    struct folder_case {
        const char *path;
        std::string folder; // its real path, or empty for an error
        const char *name;
        int error;
    };
    // A link in the last place is followed as well, and both results then come from its target:
    // "to_later" gives the folder "sub" and the name "later". "sub/there/x" fails because "there"
    // is a file, and "sub/" because it names a folder where a file name is needed.
    for (const folder_case &c : {
             folder_case{"new", real_dir, "new", 0},
             folder_case{"to_there", real_dir + "/sub", "there", 0},
             folder_case{"to_later", real_dir + "/sub", "later", 0},
             folder_case{"to_sub/there", real_dir + "/sub", "there", 0},
             folder_case{"to_sub_absolute/x", real_dir + "/sub", "x", 0},
             folder_case{"sub/../to_there", real_dir + "/sub", "there", 0},
             folder_case{"loop", "", "", ELOOP},
             folder_case{"to_nowhere", "", "", ENOENT},
             folder_case{"none/x", "", "", ENOENT},
             folder_case{"sub/there/x", "", "", ENOTDIR},
             folder_case{"sub/", "", "", EISDIR},
         }) {
        SCOPED_TRACE(c.path);
        char name[AX_NAME_MAX + 1] = {};
        const int32_t folder = ax_folder_open(path(c.path).c_str(), name);
        if (c.error) {
            EXPECT_EQ(folder, -c.error);
            continue;
        }
        ASSERT_GE(folder, 0);
        // On Linux this link shows the path of the folder that the descriptor really holds,
        // whatever route led to it.
        EXPECT_EQ(fs::read_symlink("/proc/self/fd/" + std::to_string(folder)).string(), c.folder);
        EXPECT_STREQ(name, c.name);
        ax_folder_close(folder);
    }
    // The missing name buffer is reported ahead of the empty path: the same path with a buffer
    // gives -ENOENT.
    EXPECT_EQ(ax_folder_open("", nullptr), -EINVAL);
    char name[AX_NAME_MAX + 1];
    EXPECT_EQ(ax_folder_open("", name), -ENOENT);
    // 300 characters exceed the 255 bytes that Linux allows for a single name.
    EXPECT_EQ(ax_folder_open((std::string(300, 'n')).c_str(), name), -ENAMETOOLONG);
}

// A failure gives the system's error number, negated, as the kernel's calls do; an
// armed fault gives an input/output error.
TEST_F(HostOsal, AFailureGivesTheSystemsError)
{
    EXPECT_EQ(ax_file_open(path("none").c_str(), AX_O_RDONLY, 0), -ENOENT);
    put(path("f"), "");
    const int32_t h = ax_file_open(path("f").c_str(), AX_O_RDONLY, 0);
    ASSERT_GE(h, 0);
    // Giving a file to owner 0 normally takes privilege; with the fault armed, the result is the
    // same for whichever user runs the test.
    host_faults::fail_nth(call::set_owner, 1);
    EXPECT_EQ(ax_file_set_owner(h, 0, 0), -EIO);
    EXPECT_EQ(ax_file_write(h, "x", 1), -EBADF); // opened for reading only
    host_faults::fail_nth(call::sync, 1);
    EXPECT_EQ(ax_file_sync(h), -EIO);
    EXPECT_EQ(ax_file_close(h), 0);
}

// Each kind of file call fails when armed, and only that call.
TEST_F(HostOsal, InjectedFileFaults)
{
    const std::string file = path("f"), other = path("g");
    struct fault_case {
        call kind;
        std::function<int32_t()> run;
    };
    // The lambdas capture h and folder by reference, so these must be declared before the table,
    // and each case sees the values set later, just before it runs.
    int32_t h = -1;
    char name[AX_NAME_MAX + 1];
    int32_t folder = -1;
    // The kind is the one a call is counted under, which its name does not always tell: creating a
    // temporary file counts as open, ax_folder_open as resolve and ax_file_stat as owner.
    const fault_case cases[] = {
        {call::open, [&] { return ax_file_open(file.c_str(), AX_O_RDONLY, 0); }},
        {call::open, [&] { return ax_file_open_at(folder, "f", AX_O_RDONLY, 0); }},
        {call::write, [&] { return ax_file_write(h, "x", 1); }},
        {call::sync, [&] { return ax_file_sync(h); }},
        {call::close, [&] { return ax_file_close(h); }},
        {call::rename, [&] { return ax_file_rename_at(folder, "f", "g", 0); }},
        {call::sync_dir, [&] { return ax_folder_sync(folder); }},
        {call::unlink, [&] { return ax_file_unlink_at(folder, "f"); }},
        {call::open,
         [&] {
             char temp[] = "g-XXXXXX";
             return ax_file_create_temp_at(folder, temp, 0600);
         }},
        {call::resolve, [&] { return ax_folder_open(file.c_str(), name); }},
        {call::lock,
         [&] {
             // A failed lock may give another number, such as -ENOLCK after a power cut, so any
             // failure is turned into the -EIO that the loop expects. A lock that succeeds gives 0
             // and fails the case.
             const int32_t lock = ax_file_lock_at(folder, "f.lock", 0);
             ax_file_unlock(lock);
             return lock < 0 ? -EIO : 0;
         }},
        {call::owner,
         [&] {
             ax_file_info info{};
             return ax_file_stat(h, &info);
         }},
        {call::set_owner, [&] { return ax_file_set_owner(h, 0, 0); }},
        {call::same, [&] { return ax_file_same_at(h, folder, "f"); }},
    };
    folder = ax_folder_open(file.c_str(), name);
    ASSERT_GE(folder, 0);
    for (const fault_case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        put(file, "abc");
        h = ax_file_open(file.c_str(), AX_O_RDWR, 0);
        ASSERT_GE(h, 0);
        // The reset and the arming come after the file is opened. Armed earlier, an open fault
        // would strike the setup, and the count of 1 below would include the setup's own calls.
        host_faults::reset();
        host_faults::fail_nth(c.kind, 1);
        EXPECT_EQ(c.run(), -EIO);
        EXPECT_EQ(host_faults::calls(c.kind), 1u);
        EXPECT_EQ(content(file), "abc"); // nothing happened
        // In the close case the handle is already released, so a second close would be wrong: the
        // number may be invalid or belong to another file by then.
        if (c.kind == call::close)
            EXPECT_FALSE(is_open(h)) << "a failed close still releases the handle";
        else
            EXPECT_EQ(ax_file_close(h), 0);
    }

    ax_folder_close(folder);
    host_faults::reset();
    // Unlike fail_nth, which strikes once, this fault stays until the reset.
    host_faults::fail_all(call::open);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ax_file_open(file.c_str(), AX_O_RDONLY, 0), -EIO);
    host_faults::reset();
    h = ax_file_open(file.c_str(), AX_O_RDONLY, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(ax_file_close(h), 0);
}

TEST_F(HostOsal, APowerCutStopsTheWriteThatCrossesItAndEverythingAfter)
{
    const std::string file = path("f"), other = path("g");
    put(other, "kept");
    int32_t h = ax_file_open(file.c_str(), AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, 0644);
    ASSERT_GE(h, 0);
    // All handles used after the cut have to be opened before it, since opening a file or a folder
    // fails from then on.
    const int32_t reader = ax_file_open(other.c_str(), AX_O_RDONLY, 0);
    ASSERT_GE(reader, 0);
    char folder_name[AX_NAME_MAX + 1];
    const int32_t folder = ax_folder_open(file.c_str(), folder_name);
    ASSERT_GE(folder, 0);

    // The cut is a budget of bytes: "abc" leaves 2 of the 5 and the empty write uses none. "defg"
    // then gets only two bytes into the file, and the call reports -EIO rather than a short count
    // of 2.
    host_faults::power_cut_after(5);
    EXPECT_EQ(ax_file_write(h, "abc", 3), 3);
    EXPECT_EQ(ax_file_write(h, "", 0), 0);
    EXPECT_EQ(ax_file_write(h, "defg", 4), -EIO); // only "de" reached the file
    EXPECT_EQ(content(file), "abcde");

    EXPECT_EQ(ax_file_write(h, "x", 1), -EIO);
    EXPECT_EQ(ax_file_sync(h), -EIO);
    EXPECT_EQ(ax_file_open(other.c_str(), AX_O_RDONLY, 0), -EIO);
    char name[AX_NAME_MAX + 1];
    EXPECT_EQ(ax_folder_open(file.c_str(), name), -EIO);
    EXPECT_EQ(ax_file_rename_at(folder, "f", "g", 0), -EIO);
    EXPECT_EQ(ax_folder_sync(folder), -EIO);
    EXPECT_EQ(ax_file_unlink_at(folder, "f"), -EIO);
    // The reader does hold "g", so without the cut the answer would be 1. The error is kept apart
    // from the 0 that means another file.
    EXPECT_EQ(ax_file_same_at(reader, folder, "g"), -EIO);
    // Locking keeps its own error number here, unlike the calls around it.
    EXPECT_EQ(ax_file_lock_at(folder, "f.lock", 0), -ENOLCK);
    // The close reports the failure but still gives up the descriptor, so nothing is left to close
    // after the reset.
    EXPECT_EQ(ax_file_close(h), -EIO);
    EXPECT_FALSE(is_open(h));
    char bytes[4] = {};
    EXPECT_EQ(ax_file_read(reader, bytes, 4), 4); // reads are not stopped
    EXPECT_EQ(ax_file_close(reader), -EIO);
    EXPECT_EQ(content(file), "abcde");
    EXPECT_EQ(content(other), "kept");
    ax_folder_close(folder);

    host_faults::reset();
    // Opened without AX_O_CREAT: the file survived the cut, and after the reset writes work again.
    h = ax_file_open(file.c_str(), AX_O_WRONLY | AX_O_TRUNC, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ax_file_write(h, "abc", 3), 3);
    EXPECT_EQ(ax_file_close(h), 0);
}

TEST_F(HostOsal, APowerCutAtAWritesEndOrBeforeAnyByte)
{
    const std::string file = path("f");
    for (uint64_t cut : {0u, 3u}) {
        SCOPED_TRACE(cut);
        // The cut of the round before is still in force and would make this open fail.
        host_faults::reset();
        const int32_t h = ax_file_open(file.c_str(), AX_O_RDWR | AX_O_CREAT | AX_O_TRUNC, 0644);
        ASSERT_GE(h, 0);
        host_faults::power_cut_after(cut);
        EXPECT_EQ(ax_file_write(h, "", 0), 0); // a write of nothing reaches no cut
        // A write that uses up the budget exactly counts as cut: with 3, all of "abc" reaches the
        // file and the call still fails. With 0, no byte does. The expected content is therefore
        // the first `cut` characters of "abc".
        EXPECT_EQ(ax_file_write(h, "abc", 3), -EIO);
        EXPECT_EQ(content(file), std::string("abc", cut));
        EXPECT_EQ(ax_file_sync(h), -EIO);
        EXPECT_EQ(ax_file_close(h), -EIO);
    }
}

TEST_F(HostOsal, AMutexExcludesASecondHolderWhileTheFirstSleeps)
{
    ax_mutex_t mutex = nullptr;
    ASSERT_EQ(ax_mutex_init(&mutex, "scfg_mutex", 0), 0);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(host_faults::calls(call::mutex_init), 1u);

    // `inside` counts the threads now between lock and unlock, and `most` keeps its highest value.
    // Both are atomic so that the counts stay right even if the mutex lets two threads in.
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                ax_mutex_lock(mutex);
                // The new value includes this thread, so it is 1 under exclusion, and a second
                // holder would see 2.
                const int now = ++inside;
                // Raised only ever, even when another thread raises it meanwhile.
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);)
                    ;
                // Sleeping while holding the mutex gives the other threads time to try to enter;
                // without it the section is so short that an overlap could go unnoticed.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --inside;
                ax_mutex_unlock(mutex);
            }
        });
    for (std::thread &t : threads)
        t.join();
    // Exactly 1 also shows that the threads did get in. The mutex is destroyed only after all of
    // them have been joined.
    EXPECT_EQ(most.load(), 1);
    ax_mutex_destroy(mutex);
}

TEST_F(HostOsal, AFailedMutexStoresNothingAndANullHandleIsHarmless)
{
    ax_mutex_t mutex = nullptr;
    host_faults::fail_nth(call::mutex_init, 1);
    EXPECT_EQ(ax_mutex_init(&mutex, "scfg_mutex", 0), -1);
    EXPECT_EQ(mutex, nullptr);
    // The armed fault was used up by the call before, so this refusal comes from the null pointer
    // itself.
    EXPECT_EQ(ax_mutex_init(nullptr, "scfg_mutex", 0), -1);
    // Two locks in a row with no unlock between them: on a null handle both return at once, where
    // a real mutex would block the second.
    ax_mutex_lock(mutex);
    ax_mutex_lock(mutex);
    ax_mutex_unlock(mutex);
    ax_mutex_destroy(mutex);
}

} // namespace
