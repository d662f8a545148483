// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/rewrite.h"

#include "core/file/file_replace.h"
#include "core/file/item_line.h"
#include "core/file/line_grammar.h"
#include "core/file/load_file.h"
#include "core/file/writer_lock.h"
#include "core/registry/text.h"
#include "core/registry/value_copy.h"
#include "core/seam/file_handle.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "vuzarad/scfg.h"

namespace {

// A new configuration file holds secrets (PASSWD, OMCI_PSK): owner only.
constexpr uint32_t new_file_mode = 0600;

// Whether a name as split_cfg_line gives it (no white space before it, any after
// it) is, once trimmed, "CFG_ID_" and the item's name.  No byte past a mismatch is
// compared, so a name shorter than the prefix is not read past its end.
bool names_item(const char *name, const cfg_item *item)
{
    if (!scfg_text::begins_with(name, scfg_id_prefix) ||
        !scfg_text::begins_with(name + scfg_id_prefix_length, item->name))
        return false;
    return *skip_spaces(name + scfg_id_prefix_length + strlen(item->name)) == '\0';
}

// Whether the file's first line break is a CR LF.
bool ends_lines_in_crlf(const char *content, uint32_t size)
{
    const char *const feed = static_cast<const char *>(memchr(content, '\n', size));
    return feed && feed > content && feed[-1] == '\r';
}

// Whether the item at `index` came earlier in the list too.
bool appears_before(const cfg_item *const *items, uint32_t index)
{
    for (uint32_t i = 0; i < index; ++i)
        if (items[i] == items[index])
            return true;
    return false;
}

// What a write that did not reach the file reports: one warning, with the system's
// reason where there is one, and the warning's words for the caller.  A rewrite for
// several items fails for all of them: one warning each.
class rewrite_report {
public:
    rewrite_report(const char *path, const cfg_item *const *items, uint32_t count,
                   const char **why)
        : path_(path), items_(items), count_(count), why_(why)
    {
    }

    // Out of line: a write has a dozen ways to fail, and one copy of this serves them.
    [[gnu::noinline]] file_status kept_in_memory(const char *words,
                                                 file_status reason = scfg_no_reason) const
    {
        char spare[20];
        const char *const text = file_error_text(reason, spare);
        for (uint32_t i = 0; i < count_; ++i)
            if (!appears_before(items_, i))
                scfg_log(SCFG_LOG_WARNING,
                         "ax-scfg: %s %s%s%s; CFG_ID_%s is kept in memory only\n", path_, words,
                         text ? ": " : "", text ? text : "", items_[i]->name);
        *why_ = words;
        return reason;
    }

private:
    const char *path_;
    const cfg_item *const *items_;
    uint32_t count_;
    const char **why_;
};

// No file is there (a missing name, or a dangling link): the file that the path
// names is created, through the link.  When it cannot be created, something is
// there that cannot be read (or its folder is missing).
[[gnu::noinline]] file_status write_new_file(const char *path, const rewrite_report &report,
                                             const char *line, uint32_t length)
{
    const int32_t created = ax_file_create(path, new_file_mode);
    if (created < 0)
        return report.kept_in_memory("cannot be read", created);
    (void)ax_file_close(created);
    const kernel_block file(ax_file_resolve(path));
    const file_piece piece{line, length};
    const file_status replaced =
        file ? replace_file_content(file.get(), &piece, 1, {new_file_mode, false, 0, 0})
             : scfg_no_reason;
    if (replaced < 0) {
        // Leave the file missing, as it was, rather than empty.
        if (file)
            (void)ax_file_unlink(file.get());
        return report.kept_in_memory("cannot be written", replaced);
    }
    return 0;
}

// A writable copy of one line, for the grammar to parse in place while the file's
// only copy stays as it was: in the room the line buffer has behind the new line,
// or, for a longer line, in a block of its own, kept for the longer lines after it.
class line_copy {
public:
    line_copy(char *room, uint32_t room_size) : room_(room), room_size_(room_size) {}
    line_copy(const line_copy &) = delete;
    line_copy &operator=(const line_copy &) = delete;

    // The copy, NUL-terminated, or none when the block for a long line is not
    // obtained.
    [[nodiscard]] char *of(const cfg_line_span &line)
    {
        char *to = room_;
        if (line.length >= room_size_) {
            if (line.length >= long_size_) {
                long_.reset(static_cast<char *>(scfg_kmalloc(line.length + 1)));
                long_size_ = long_ ? line.length + 1 : 0;
            }
            to = long_.get();
            if (!to)
                return nullptr;
        }
        memcpy(to, line.start, line.length);
        to[line.length] = '\0';
        return to;
    }

private:
    char *room_;
    uint32_t room_size_;
    kernel_block long_;
    uint32_t long_size_ = 0;
};

// Where the item's line is among the file's lines: the last one that names it before
// the line that stops start-up (if any), which start-up therefore applies last.
struct item_line_place {
    item_line_scan scan = item_line_scan::not_found;
    cfg_line_span line{};
    uint32_t line_number = 0; // as an editor counts: line feeds before it, plus one
    uint32_t naming = 0;      // lines that name the item up to there
};

// Parses a copy of each line in turn, up to the end or the first line the grammar
// refuses, where start-up stops too.
item_line_place find_item_line(const char *content, uint32_t size, const cfg_item *item,
                               line_copy &copy)
{
    item_line_place place;
    cfg_line_spans lines(content, size);
    cfg_line_span span;
    uint32_t line_number = 1;
    while (lines.next(&span)) {
        char *line = copy.of(span);
        if (!line) {
            place.scan = item_line_scan::no_memory;
            return place;
        }
        cfg_pair pair;
        const char *why = nullptr;
        const int result = split_cfg_line(line, &pair, &why);
        // The line that stops start-up: the grammar's warning only when it stops the
        // write too, no line before it being the item's.
        if (result == cfg_line_error) {
            if (place.naming == 0) {
                scfg_log(SCFG_LOG_WARNING, "%s\n", why);
                place.scan = item_line_scan::refused;
            }
            return place;
        }
        if (result == cfg_line_pair && names_item(pair.name, item)) {
            place.scan = item_line_scan::found;
            place.line = span;
            place.line_number = line_number;
            ++place.naming;
        }
        const uint32_t end = static_cast<uint32_t>(span.start - content) + span.length;
        line_number += end < size && content[end] == '\n';
    }
    return place;
}

// Start-up applies the last of the item's lines: the others are named.
void warn_of_other_lines(const char *path, const cfg_item *item, const item_line_place &place)
{
    if (place.naming > 1)
        scfg_log(SCFG_LOG_WARNING,
                 "ax-scfg: %s sets CFG_ID_%s on %u lines; the write replaced line %u, which "
                 "start-up applies last\n",
                 path, item->name, place.naming, place.line_number);
}

// The pieces of the new content: the old bytes around the new line, which takes the
// place of the item's line or comes after the last line; their count, 0 when the
// item's line has no ';' to end it.
uint32_t place_new_line(const char *content, uint32_t size, const item_line_place &place,
                        const char *line, uint32_t line_length, file_piece *pieces)
{
    uint32_t count = 0;
    if (place.scan == item_line_scan::found) {
        // The new line takes the place of the old one's text up to its first ';',
        // where the grammar ended the statement it accepted; the rest of that line,
        // its break and every other line stay byte for byte.
        const uint32_t offset = static_cast<uint32_t>(place.line.start - content);
        const char *const semicolon =
            static_cast<const char *>(memchr(place.line.start, ';', place.line.length));
        if (!semicolon)
            return 0;
        const uint32_t after = static_cast<uint32_t>(semicolon - content) + 1;
        pieces[count++] = {content, offset};
        pieces[count++] = {line, line_length - 1};
        pieces[count++] = {content + after, size - after};
        return count;
    }
    // A file whose lines end in CR LF gets the new line so ended too, and a last line
    // without its break gets one first.
    const bool crlf = ends_lines_in_crlf(content, size);
    static constexpr char crlf_break[] = "\r\n";
    const file_piece line_break{crlf ? crlf_break : crlf_break + 1, crlf ? 2u : 1u};
    pieces[count++] = {content, size};
    if (size > 0 && content[size - 1] != '\n' && content[size - 1] != '\0')
        pieces[count++] = line_break;
    pieces[count++] = {line, line_length - 1};
    pieces[count++] = line_break;
    return count;
}

// The lock of the file's folder and the file itself, every symbolic link followed:
// it is replaced, a link to it stays.  From here on no other writer reads or
// replaces the file until this one is done.
file_status lock_the_file(const char *path, const rewrite_report &report, kernel_block *resolved,
                          folder_lock *lock)
{
    const file_status locked = lock_target(path, resolved, lock);
    if (locked == -scfg_errno::again)
        return report.kept_in_memory("stayed locked by another writer for 5 s");
    // No folder, no file: what a write without the folder always said.
    if (locked == -scfg_errno::noent || locked == -scfg_errno::notdir)
        return report.kept_in_memory("cannot be read", locked);
    if (locked < 0)
        return report.kept_in_memory("cannot be locked", locked);
    return 0;
}

// The warning of a replacement that failed.
file_status report_failed_replace(const rewrite_report &report, file_status replaced)
{
    if (replaced == -scfg_errno::stale)
        return report.kept_in_memory("was replaced by another file while being written");
    return report.kept_in_memory("cannot be rewritten", replaced);
}

// The file as a writer holds it: its folder locked, its content read.
struct locked_file {
    kernel_block resolved;
    folder_lock lock;
    const char *file = nullptr; // the name to replace
    kernel_block old;           // none when no file is there
    uint32_t size = 0;
    file_attributes attributes{};
    file_handle read;
};

// Locks the file's folder and reads the file.  0 with no content when no file is
// there; otherwise negative, after the warning.
file_status lock_and_load(const char *path, const rewrite_report &report, locked_file *locked)
{
    if (const file_status failed = lock_the_file(path, report, &locked->resolved, &locked->lock);
        failed < 0)
        return failed;
    // When no file is there, the load below fails as it would on the path itself.
    const bool resolved = static_cast<bool>(locked->resolved);
    locked->file = resolved ? locked->resolved.get() : path;
    // Only now, with the lock held, is no other writer's temporary file there.
    (void)ax_file_remove_leftovers(locked->file, scfg_temp_suffix);

    // One load of the file, which gives its mode, owner and group too.  The scan
    // parses a copy of each line, so the bytes kept around the new line come from
    // this same, untouched copy.
    // The resolved name is the file itself: read without following a link there,
    // so that one put in its place meanwhile is refused, not read; and the open
    // file stays open for the check before the rename.
    file_status loaded = 0;
    locked->old = load_file(locked->file, &locked->size, &locked->attributes, &loaded,
                            resolved ? AX_O_NOFOLLOW : 0u, &locked->read);
    if (!locked->old)
        return resolved ? report.kept_in_memory("cannot be read", loaded) : 0;
    // Read, yet not resolved (the file came meanwhile, or the walk had no memory):
    // a rename over the path could replace a link instead of the file it names.
    if (!resolved)
        return report.kept_in_memory("cannot be rewritten");
    return 0;
}

} // namespace

file_status write_scfg_file(const char *path, const cfg_item *item, const char **why)
{
    // The write has already stored the value: whoever made it must learn that the
    // file did not follow.  Messages name the path as configured.
    const rewrite_report report(path, &item, 1, why);
    kernel_block buffer(scfg_kmalloc(scfg_line_buffer_size));
    if (!buffer)
        return report.kept_in_memory("cannot be rewritten: out of memory");

    const cfg_item_snapshot value(item);
    const uint32_t line_length = compose_item_line(buffer.get(), &value.item);
    if (line_length == 0)
        return report.kept_in_memory("cannot hold the value");
    const char *const line = buffer.get();

    locked_file locked;
    if (const file_status failed = lock_and_load(path, report, &locked); failed < 0)
        return failed;
    if (!locked.old)
        return write_new_file(path, report, line, line_length);
    const char *const file = locked.file;
    const char *const content = locked.old.get();
    const uint32_t size = locked.size;

    line_copy copy(buffer.get() + line_length + 1, scfg_line_buffer_size - line_length - 1);
    const item_line_place place = find_item_line(content, size, item, copy);
    if (place.scan == item_line_scan::refused)
        return report.kept_in_memory("holds a line that cannot be parsed");
    if (place.scan == item_line_scan::no_memory)
        return report.kept_in_memory("cannot be rewritten: out of memory");

    file_piece pieces[4];
    const uint32_t count = place_new_line(content, size, place, line, line_length, pieces);
    if (count == 0)
        return report.kept_in_memory("holds a line that cannot be parsed");
    const file_status replaced =
        replace_file_content(file, pieces, count, locked.attributes, locked.read.get());
    if (replaced < 0)
        return report_failed_replace(report, replaced);
    warn_of_other_lines(path, item, place);
    return 0;
}

namespace {

// The content of the file as the items' lines are put in, one item after the other.
struct edited_content {
    kernel_block block; // none while it is still the file's own bytes
    const char *bytes;
    uint32_t size;
};

// Puts the item's line into the content as write_scfg_file puts it into the file,
// the content then held in a block of its own; 0, or the words of the failure.
const char *put_item_line(edited_content *content, const cfg_item *item, char *buffer)
{
    const cfg_item_snapshot value(item);
    const uint32_t line_length = compose_item_line(buffer, &value.item);
    if (line_length == 0)
        return "cannot hold the value";
    line_copy copy(buffer + line_length + 1, scfg_line_buffer_size - line_length - 1);
    const item_line_place place = find_item_line(content->bytes, content->size, item, copy);
    if (place.scan == item_line_scan::refused)
        return "holds a line that cannot be parsed";
    if (place.scan == item_line_scan::no_memory)
        return "cannot be rewritten: out of memory";
    file_piece pieces[4];
    const uint32_t count =
        place_new_line(content->bytes, content->size, place, buffer, line_length, pieces);
    if (count == 0)
        return "holds a line that cannot be parsed";
    uint32_t size = 0;
    for (uint32_t i = 0; i < count; ++i)
        size += pieces[i].count;
    kernel_block next(scfg_kmalloc(size + 1));
    if (!next)
        return "cannot be rewritten: out of memory";
    char *to = next.get();
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(to, pieces[i].bytes, pieces[i].count);
        to += pieces[i].count;
    }
    *to = '\0';
    content->block = static_cast<kernel_block &&>(next);
    content->bytes = content->block.get();
    content->size = size;
    return nullptr;
}

} // namespace

file_status write_scfg_items(const char *path, const cfg_item *const *items, uint32_t count,
                             const char **why)
{
    const rewrite_report report(path, items, count, why);
    kernel_block buffer(scfg_kmalloc(scfg_line_buffer_size));
    if (!buffer)
        return report.kept_in_memory("cannot be rewritten: out of memory");

    locked_file locked;
    if (const file_status failed = lock_and_load(path, report, &locked); failed < 0)
        return failed;
    // No file: the lines make a new one.
    const kernel_block &old = locked.old;
    edited_content content{kernel_block(), old ? old.get() : "", old ? locked.size : 0};
    for (uint32_t i = 0; i < count; ++i) {
        if (appears_before(items, i))
            continue;
        if (const char *failed = put_item_line(&content, items[i], buffer.get()))
            return report.kept_in_memory(failed);
    }
    if (!old)
        return write_new_file(path, report, content.bytes, content.size);
    const file_piece piece{content.bytes, content.size};
    const file_status replaced =
        replace_file_content(locked.file, &piece, 1, locked.attributes, locked.read.get());
    if (replaced < 0)
        return report_failed_replace(report, replaced);
    // Lines replaced in place keep their numbers: the new content tells where.
    for (uint32_t i = 0; i < count; ++i) {
        line_copy copy(buffer.get(), scfg_line_buffer_size);
        const item_line_place place = find_item_line(content.bytes, content.size, items[i], copy);
        if (!appears_before(items, i))
            warn_of_other_lines(path, items[i], place);
    }
    return 0;
}
