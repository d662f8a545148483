// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/file_replace.h"

#include "core/seam/file_handle.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_block.h"
#include "core/seam/kernel_lib.h"

namespace {

// Removes the temporary file again unless the replacement was committed.
class removed_unless_committed {
public:
    explicit removed_unless_committed(const char *path) : path_(path) {}
    removed_unless_committed(const removed_unless_committed &) = delete;
    removed_unless_committed &operator=(const removed_unless_committed &) = delete;
    ~removed_unless_committed()
    {
        if (!committed_)
            (void)ax_file_unlink(path_);
    }
    void commit() { committed_ = true; }

private:
    const char *path_;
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

} // namespace

file_status replace_file_content(const char *path, const file_piece *pieces, uint32_t piece_count,
                                 const file_attributes &attributes, int32_t read)
{
    const uint32_t path_length = strlen(path);
    constexpr uint32_t suffix_length = sizeof(scfg_temp_suffix) - 1;
    kernel_block temp_path(scfg_kmalloc(path_length + suffix_length + sizeof(scfg_temp_unique)));
    if (!temp_path)
        return -scfg_errno::nomem;
    memcpy(temp_path.get(), path, path_length);
    memcpy(temp_path.get() + path_length, scfg_temp_suffix, suffix_length);
    memcpy(temp_path.get() + path_length + suffix_length, scfg_temp_unique,
           sizeof(scfg_temp_unique));

    // A name of its own, made exclusively: the file written is always one this
    // call created, and whatever sits at any other name (another writer's file, a
    // planted link or folder) is neither touched nor in the way.
    const int32_t handle = ax_file_create_temp(temp_path.get(), attributes.mode);
    if (handle < 0)
        return handle;
    removed_unless_committed temp(temp_path.get());
    // Declared after `temp`, so a failure closes the file before removing it.
    file_handle file(handle);
    // Giving an owner needs a privilege that a tool run by a user lacks; the file
    // then stays the writer's, which can read it back.
    if (attributes.has_owner)
        (void)ax_file_set_owner(file.get(), attributes.owner, attributes.group);
    for (uint32_t i = 0; i < piece_count; ++i)
        if (const file_status written = write_whole(file, pieces[i]); written < 0)
            return written;
    const file_status synced = ax_file_sync(file.get());
    const file_status closed = ax_file_close(file.release());
    if (synced < 0 || closed < 0)
        return synced < 0 ? synced : closed;
    // Checked once more just before the rename: the writers' lock keeps writers
    // out, not whoever else can write the folder.
    if (read >= 0) {
        const int32_t same = ax_file_same(read, path);
        if (same <= 0)
            return same < 0 ? same : -scfg_errno::stale;
    }
    if (const file_status renamed = ax_file_rename(temp_path.get(), path); renamed < 0)
        return renamed;
    temp.commit();
    // The content is in place; a failed directory flush only leaves the rename less
    // certain to survive a power cut, and either outcome is a whole file.
    (void)ax_file_sync_dir(path);
    return 0;
}
