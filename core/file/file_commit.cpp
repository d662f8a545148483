// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/file_commit.h"

#include "core/file/file_folder.h"
#include "core/file/load_file.h"
#include "core/seam/file_handle.h"
#include "core/seam/kernel_lib.h"
#include "core/seam/owner.h"

namespace {

// A new configuration file holds secrets (PASSWD, OMCI_PSK): owner only.
constexpr uint32_t new_file_mode = 0600;

static_assert(scfg_lock_wait_ms == 5000, "the words below say how long a writer waits");
constexpr char lock_wait_words[] = "stayed locked by another writer of its .lock file for 5 s";
constexpr char replaced_words[] = "was replaced by another file while being written";

struct writers_lock_traits {
    using handle = int32_t;
    static constexpr handle none = -1;
    static void free(handle lock) { ax_file_unlock(lock); }
};
using writers_lock = owner<writers_lock_traits>;

// The names beside the file, made one after the other in one block.
class names_beside {
public:
    explicit names_beside(const char *name)
        : name_(name), length_(strlen(name)),
          block_(scfg_kmalloc(length_ + sizeof(scfg_temp_suffix) + sizeof(scfg_temp_unique)))
    {
        static_assert(sizeof(scfg_lock_suffix) <=
                      sizeof(scfg_temp_suffix) + sizeof(scfg_temp_unique));
    }
    explicit operator bool() const { return static_cast<bool>(block_); }

    // The file's name and `suffix`, then `unique` (both NUL-terminated).
    char *with(const char *suffix, const char *unique = "")
    {
        char *const at = block_.get();
        memcpy(at, name_, length_);
        const uint32_t suffix_length = strlen(suffix);
        memcpy(at + length_, suffix, suffix_length);
        memcpy(at + length_ + suffix_length, unique, strlen(unique) + 1);
        return at;
    }

private:
    const char *name_;
    uint32_t length_;
    kernel_block block_;
};

// Removes the temporary file again unless the replacement was committed.
class removed_unless_committed {
public:
    removed_unless_committed(int32_t folder, const char *name) : folder_(folder), name_(name) {}
    removed_unless_committed(const removed_unless_committed &) = delete;
    removed_unless_committed &operator=(const removed_unless_committed &) = delete;
    ~removed_unless_committed()
    {
        if (!committed_)
            (void)ax_file_unlink_at(folder_, name_);
    }
    void commit() { committed_ = true; }

private:
    int32_t folder_;
    const char *name_;
    bool committed_ = false;
};

file_status write_whole(const file_handle &file, const file_piece &piece)
{
    if (piece.count == 0)
        return 0;
    const int32_t written = ax_file_write(file.get(), piece.bytes, piece.count);
    if (written < 0)
        return written;
    // The layer writes the whole count or fails; a short count is the storage's.
    return written == static_cast<int32_t>(piece.count) ? 0 : -scfg_errno::io;
}

// The new content into a temporary file of this writer's own, flushed, then renamed
// over the name while the name still holds the file read (or nothing, for a new
// file), and the folder flushed so that the rename survives a power cut.
file_outcome replace(const file_folder &folder, names_beside &names, const loaded_file *old,
                     const edited_content &content)
{
    const char *const words = old ? "cannot be rewritten" : "cannot be written";
    char *const temp = names.with(scfg_temp_suffix, scfg_temp_unique);
    const int32_t made =
        ax_file_create_temp_at(folder.handle(), temp, old ? old->info.mode : new_file_mode);
    if (made < 0)
        return file_outcome::failed(words, made);
    removed_unless_committed guard(folder.handle(), temp);
    // Declared after `guard`, so a failure closes the file before removing it.
    file_handle file(made);
    // Giving an owner needs a privilege that a tool run by a user lacks; the file
    // then stays the writer's, which can read it back.
    if (old)
        (void)ax_file_set_owner(file.get(), old->info.owner, old->info.group);
    // One write of the whole content where a block for it is had: each system call
    // costs more than the copy.  Without one, a write of each piece.
    uint32_t size = 0;
    for (uint32_t i = 0; i < content.count; ++i)
        size += content.pieces[i].count;
    const kernel_block whole(content.count > 1 ? scfg_kmalloc(size ? size : 1) : nullptr);
    if (whole) {
        char *at = whole.get();
        for (uint32_t i = 0; i < content.count; ++i) {
            memcpy(at, content.pieces[i].bytes, content.pieces[i].count);
            at += content.pieces[i].count;
        }
    }
    const file_piece joined{whole.get(), size};
    const file_piece *const pieces = whole ? &joined : content.pieces;
    for (uint32_t i = 0; i < (whole ? 1 : content.count); ++i)
        if (const file_status written = write_whole(file, pieces[i]); written < 0)
            return file_outcome::failed(words, written);
    const file_status synced = ax_file_sync(file.get());
    const file_status closed = ax_file_close(file.release());
    if (synced < 0 || closed < 0)
        return file_outcome::failed(words, synced < 0 ? synced : closed);
    // Checked once more just before the rename: the writers' lock keeps writers
    // out, not whoever else can write the folder.
    if (old) {
        const int32_t same = ax_file_same_at(old->open.get(), folder.handle(), folder.name());
        if (same <= 0)
            return same < 0 ? file_outcome::failed(words, same)
                            : file_outcome::failed(replaced_words);
    }
    const file_status renamed =
        ax_file_rename_at(folder.handle(), temp, folder.name(), old ? 0 : AX_RENAME_NOREPLACE);
    if (renamed == -scfg_errno::exist && !old)
        return file_outcome::failed(replaced_words);
    if (renamed < 0)
        return file_outcome::failed(words, renamed);
    guard.commit();
    // The content is in place; a failed folder flush only leaves the rename less
    // certain to survive a power cut, and either outcome is a whole file.
    (void)ax_folder_sync(folder.handle());
    return file_outcome::done();
}

// An edit of no file: nothing to keep, and nowhere to put what it adds.
file_outcome edit_without_folder(const file_edit &edit, file_status why)
{
    edited_content content;
    if (const file_outcome edited = edit.apply(nullptr, 0, false, &content, edit.context);
        !edited.ok())
        return edited;
    return content.count == 0 ? file_outcome::done() : file_outcome::failed("cannot be read", why);
}

} // namespace

file_outcome commit_file(const char *path, const file_edit &edit)
{
    const file_folder folder(path);
    if (!folder) {
        // No folder, no file.
        if (folder.error() == -scfg_errno::noent || folder.error() == -scfg_errno::notdir)
            return edit_without_folder(edit, folder.error());
        return file_outcome::failed("cannot be read", folder.error());
    }
    names_beside names(folder.name());
    if (!names)
        return file_outcome::failed("cannot be rewritten", -scfg_errno::nomem);

    // From here on no other writer reads or replaces the file until this one is
    // done.  On a read-only file system there is no lock to make and no writer to
    // keep out: the replacement fails there in its own words.
    const int32_t held =
        ax_file_lock_at(folder.handle(), names.with(scfg_lock_suffix), scfg_lock_wait_ms);
    if (held == -scfg_errno::again)
        return file_outcome::failed(lock_wait_words);
    if (held < 0 && held != -scfg_errno::rofs)
        return file_outcome::failed("cannot be locked", held);
    const writers_lock lock(held);
    // Only now, with the lock held, is no other writer's temporary file there.
    (void)ax_file_remove_leftovers_at(folder.handle(), names.with(scfg_temp_suffix));

    loaded_file old;
    const file_status loaded = load_file_at(folder.handle(), folder.name(), &old, true);
    if (loaded < 0 && loaded != -scfg_errno::noent)
        return file_outcome::failed("cannot be read", loaded);
    const bool exists = loaded == 0;
    edited_content content;
    if (const file_outcome edited =
            edit.apply(exists ? old.text.get() : nullptr, old.size, exists, &content, edit.context);
        !edited.ok())
        return edited;
    if (content.count == 0)
        return file_outcome::done();
    return replace(folder, names, exists ? &old : nullptr, content);
}
