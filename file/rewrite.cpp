#include "file/rewrite.h"

#include "file/file_replace.h"
#include "file/item_line.h"
#include "file/line_grammar.h"
#include "file/load_file.h"
#include "platform/file_handle.h"
#include "platform/kernel_api.h"
#include "platform/kernel_lib.h"
#include "registry/text.h"
#include "registry/value_copy.h"
#include "vuzarad/scfg.h"

namespace {

// A new configuration file holds secrets (PASSWD, OMCI_PSK): owner only.
constexpr uint32_t new_file_mode = 0600;

bool names_item(const char *name, const cfg_item *item)
{
    // A name shorter than the prefix may end the file's text: no byte past its
    // terminator is compared.
    return scfg_text::begins_with(name, scfg_id_prefix) &&
           strcmp(name + scfg_id_prefix_length, item->name) == 0;
}

// The permission bits of the existing file, so a rewrite keeps them.
uint32_t mode_of(const char *path)
{
    const file_handle file(ax_file_open(path, AX_O_RDONLY, 0));
    return file ? ax_file_mode(file.get()) : new_file_mode;
}

void warn_kept_in_memory(const char *path, const cfg_item *item, const char *why)
{
    scfg_log(SCFG_LOG_WARNING, "ax-scfg: %s %s; CFG_ID_%s is kept in memory only\n", path, why,
             item->name);
}

// No file could be read: tell a missing file from one that exists but cannot be
// read by creating it exclusively, which only succeeds when it is missing.
int write_new_file(const char *path, const cfg_item *item, const char *line, uint32_t length)
{
    file_handle created(ax_file_open(path, AX_O_WRONLY | AX_O_CREAT | AX_O_EXCL, new_file_mode));
    if (!created) {
        warn_kept_in_memory(path, item, "cannot be read");
        return 0;
    }
    created.reset();
    const file_piece piece{line, length};
    if (!replace_file_content(path, &piece, 1, new_file_mode)) {
        // Leave the file missing, as it was, rather than empty.
        (void)ax_file_unlink(path);
        warn_kept_in_memory(path, item, "cannot be written");
    }
    return 0;
}

// The position of the ';' that ends the statement of the line at `offset`, or `size`
// when the line has none (the file changed between the two reads).
uint32_t statement_end(const char *content, uint32_t size, uint32_t offset)
{
    for (uint32_t i = offset; i < size && content[i] != '\n' && content[i] != '\0'; ++i)
        if (content[i] == ';')
            return i;
    return size;
}

} // namespace

item_line_scan find_item_line(char *text, uint32_t size, const cfg_item *item, uint32_t *offset)
{
    cfg_lines lines(text, size);
    while (char *line = lines.next()) {
        cfg_pair pair;
        const int result = parse_cfg_line(line, &pair);
        if (result == cfg_line_error)
            return item_line_scan::refused;
        if (result == cfg_line_pair && names_item(pair.name, item)) {
            *offset = static_cast<uint32_t>(line - text);
            return item_line_scan::found;
        }
    }
    return item_line_scan::not_found;
}

int write_scfg_file(const char *path, const cfg_item *item)
{
    kernel_block buffer(scfg_kmalloc(scfg_line_buffer_size));
    if (!buffer) {
        // The write has already stored the value: whoever made it must learn that
        // the file did not follow.
        warn_kept_in_memory(path, item, "cannot be rewritten: out of memory");
        return static_cast<int>(SCFG_NO_MEMORY);
    }

    const cfg_item_snapshot value(item);
    const uint32_t line_length = compose_item_line(buffer.get(), &value.item);
    if (line_length == 0) {
        warn_kept_in_memory(path, item, "cannot hold the value");
        return 0;
    }
    const char *const line = buffer.get();

    // Two loads of the file.  The scan splits and parses its copy in place, so the
    // bytes kept around the new line come from a second, untouched copy; the first
    // is released before the second is made, so no more than one copy of the file is
    // held at a time.  A second copy of another size means that the file changed
    // between the loads, and it is then left alone.
    uint32_t size = 0;
    uint32_t offset = 0;
    item_line_scan scan = item_line_scan::not_found;
    bool loaded = false;
    {
        kernel_block first = load_file(path, &size);
        if (first) {
            loaded = true;
            scan = find_item_line(first.get(), size, item, &offset);
        }
    }
    uint32_t old_size = 0;
    kernel_block old = load_file(path, &old_size);
    if (!loaded && !old)
        return write_new_file(path, item, line, line_length);
    if (!loaded || !old || old_size != size) {
        warn_kept_in_memory(path, item, "cannot be read whole");
        return 0;
    }
    if (scan == item_line_scan::refused) {
        warn_kept_in_memory(path, item, "holds a line that cannot be parsed");
        return 0;
    }
    const char *const content = old.get();

    file_piece pieces[3];
    uint32_t count = 0;
    if (scan == item_line_scan::found) {
        // The new line takes the place of the old one's text up to its ';'; the rest
        // of that line, its break and every later line stay byte for byte.
        const uint32_t semicolon = statement_end(content, size, offset);
        if (semicolon == size) {
            warn_kept_in_memory(path, item, "changed while being read");
            return 0;
        }
        const uint32_t after = semicolon + 1;
        pieces[count++] = {content, offset};
        pieces[count++] = {line, line_length - 1};
        pieces[count++] = {content + after, size - after};
    } else {
        static constexpr char separator = '\0';
        pieces[count++] = {content, size};
        // Loading ends a line at a NUL as at a line feed: this keeps the new line
        // apart from a last line without a line feed.
        if (size > 0 && content[size - 1] != '\n' && content[size - 1] != '\0')
            pieces[count++] = {&separator, 1};
        pieces[count++] = {line, line_length};
    }
    if (!replace_file_content(path, pieces, count, mode_of(path)))
        warn_kept_in_memory(path, item, "cannot be rewritten");
    return 0;
}
