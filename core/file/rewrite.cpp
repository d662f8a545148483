// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/rewrite.h"

#include "core/file/file_commit.h"
#include "core/file/item_line.h"
#include "core/file/line_grammar.h"
#include "core/file/line_item.h"
#include "core/registry/value_copy.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_block.h"
#include "core/seam/kernel_lib.h"

namespace {

constexpr char unparsable_words[] = "holds a line that cannot be parsed";
constexpr char no_memory_words[] = "cannot be rewritten: out of memory";

// Whether the file's first line break is a CR LF.
bool ends_lines_in_crlf(const char *content, uint32_t size)
{
    const char *const feed = static_cast<const char *>(memchr(content, '\n', size));
    return feed && feed > content && feed[-1] == '\r';
}

bool appears_before(const cfg_item *const *items, uint32_t index)
{
    for (uint32_t i = 0; i < index; ++i)
        if (items[i] == items[index])
            return true;
    return false;
}

// A writable copy of one line, for the grammar to parse in place while the content
// stays as it was: in the room the line buffer has behind the new line, or, for a
// longer line, in a block of its own, kept for the longer lines after it.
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

// Where the item's line is: the last line that sets the item before the line that
// stops start-up (if any), which start-up therefore applies last.
struct item_line_place {
    enum { found, not_found, refused, no_memory } scan = not_found;
    cfg_line_span line{};
    uint32_t line_number = 0; // as an editor counts: line feeds before it, plus one
    uint32_t setting = 0;     // lines that set the item up to there
};

// The end of the last occurrence of `text` in the content (NULs included, which end
// each search), or 0 when it is nowhere.
uint32_t end_of_last(const char *content, uint32_t size, const char *text)
{
    uint32_t last = 0;
    const uint32_t length = strlen(text);
    for (const char *part = content; part < content + size; part += strlen(part) + 1)
        for (const char *at = part; (at = strstr(at, text)); ++at)
            last = static_cast<uint32_t>(at - content) + length;
    return last;
}

// Where the last line from `from` on that can set the item ends at the latest: each
// of its name forms holds the item's name or its decimal number (a number, with a
// '+' or zeros before it or not, holds the digits of its value).  A line beyond it
// sets the item in no form; `from` when no line can.
uint32_t end_of_last_candidate(const char *content, uint32_t size, uint32_t from,
                               const cfg_item *item)
{
    char id[12];
    (void)snprintf(id, sizeof(id), "%u", static_cast<unsigned>(scfg_item_id(item)));
    const uint32_t by_name = end_of_last(content + from, size - from, item->name);
    const uint32_t by_number = end_of_last(content + from, size - from, id);
    return from + (by_name > by_number ? by_name : by_number);
}

// Parses each line in turn, up to the end or the first line the grammar
// refuses, where start-up stops too.  Once the item's line is found, the lines past
// every line that can set the item are not parsed: none of them is the item's, and
// a refused one among them stops start-up only after it.  Where the last such line
// can be is looked for behind the first line found, in what is left of the text.
item_line_place find_item_line(const char *content, uint32_t size, const cfg_item *item,
                               line_copy &copy)
{
    item_line_place place;
    uint32_t last_candidate = 0;
    cfg_line_spans lines(content, size);
    cfg_line_glancer glancer(content, size);
    cfg_line_span span;
    uint32_t line_number = 1;
    while (lines.next(&span)) {
        if (place.scan == item_line_place::found &&
            static_cast<uint32_t>(span.start - content) >= last_candidate)
            break;
        // Most lines are told apart where they lie: only one that may be the
        // item's, or one out of the ordinary, is copied and parsed.
        const cfg_line_glance glance = glancer.at(span);
        if (glance.kind == cfg_line_glance::parse ||
            (glance.kind == cfg_line_glance::pair && name_may_set_item(glance.name, item))) {
            char *line = copy.of(span);
            if (!line) {
                place.scan = item_line_place::no_memory;
                return place;
            }
            cfg_pair pair;
            const char *why = nullptr;
            const int result = split_cfg_line(line, &pair, &why);
            // The line that stops start-up: the grammar's warning only when it stops
            // the write too, no line before it being the item's.
            if (result == cfg_line_error) {
                if (place.setting == 0) {
                    scfg_log(SCFG_LOG_WARNING, "%s\n", why);
                    place.scan = item_line_place::refused;
                }
                return place;
            }
            if (result == cfg_line_pair) {
                if (pair_sets_item(&pair, item)) {
                    if (place.scan != item_line_place::found)
                        last_candidate = end_of_last_candidate(
                            content, size,
                            static_cast<uint32_t>(span.start - content) + span.length, item);
                    place.scan = item_line_place::found;
                    place.line = span;
                    place.line_number = line_number;
                    ++place.setting;
                }
            }
        }
        const uint32_t end = static_cast<uint32_t>(span.start - content) + span.length;
        line_number += end < size && content[end] == '\n';
    }
    return place;
}

// The pieces of the new content: the old bytes around the new line, which takes the
// place of the item's line or comes after the last line; their count, 0 when the
// item's line has no ';' to end it.
uint32_t place_new_line(const char *content, uint32_t size, const item_line_place &place,
                        const char *line, uint32_t line_length, file_piece *pieces)
{
    uint32_t count = 0;
    if (place.scan == item_line_place::found) {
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

// What the edit notes of each item, for the note after the commit.
struct item_note {
    uint32_t setting;
    uint32_t line_number;
};

// The items' edit: its input and what it notes.
struct items_edit {
    const cfg_item *const *items;
    uint32_t count;
    char *buffer; // scfg_line_buffer_size bytes
    item_note *notes;
};

// The pieces joined in one block of their own.
kernel_block joined(const file_piece *pieces, uint32_t count, uint32_t *size)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += pieces[i].count;
    kernel_block block(scfg_kmalloc(total + 1));
    if (!block)
        return block;
    char *to = block.get();
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(to, pieces[i].bytes, pieces[i].count);
        to += pieces[i].count;
    }
    *to = '\0';
    *size = total;
    return block;
}

// Each item's line put into the content the items before it left.  The last
// step's pieces are the new content; a step before it joins its pieces into a block,
// the content of the next.
file_outcome put_item_lines(const char *content, uint32_t size, bool, edited_content *out,
                            void *context)
{
    const items_edit &edit = *static_cast<const items_edit *>(context);
    const char *bytes = content ? content : "";
    kernel_block held;
    bool first = true;
    for (uint32_t i = 0; i < edit.count; ++i) {
        if (appears_before(edit.items, i))
            continue;
        if (!first) {
            kernel_block next = joined(out->pieces, out->count, &size);
            if (!next)
                return file_outcome::failed(no_memory_words);
            held = static_cast<kernel_block &&>(next);
            bytes = held.get();
        }
        first = false;
        // The value as it is now; the line is composed in the buffer's head, and the
        // rest of the buffer holds the copies of lines for the grammar.
        const cfg_item_snapshot value(edit.items[i]);
        char *const line = edit.buffer;
        const uint32_t line_length = compose_item_line(line, &value.item);
        if (line_length == 0)
            return file_outcome::failed("cannot hold the value");
        line_copy copy(line + line_length + 1, scfg_line_buffer_size - line_length - 1);
        const item_line_place place = find_item_line(bytes, size, edit.items[i], copy);
        if (place.scan == item_line_place::refused)
            return file_outcome::failed(unparsable_words);
        if (place.scan == item_line_place::no_memory)
            return file_outcome::failed(no_memory_words);
        out->count = place_new_line(bytes, size, place, line, line_length, out->pieces);
        if (out->count == 0)
            return file_outcome::failed(unparsable_words);
        edit.notes[i] = {place.setting, place.line_number};
    }
    out->block = static_cast<kernel_block &&>(held);
    return file_outcome::done();
}

} // namespace

file_outcome write_scfg_items(const char *path, const cfg_item *const *items, uint32_t count)
{
    kernel_block buffer(scfg_kmalloc(scfg_line_buffer_size));
    kernel_block notes(scfg_kmalloc(count * sizeof(item_note)));
    if (!buffer || !notes) {
        const file_outcome failed = file_outcome::failed(no_memory_words);
        warn_file_failure(path, failed, items, count);
        return failed;
    }
    items_edit edit{items, count, buffer.get(), notes.get<item_note>()};
    const file_outcome committed = commit_file(path, {put_item_lines, &edit});
    if (!committed.ok()) {
        warn_file_failure(path, committed, items, count);
        return committed;
    }
    // Start-up applies the last of the item's lines: the others are named.
    for (uint32_t i = 0; i < count; ++i)
        if (!appears_before(items, i) && edit.notes[i].setting > 1)
            scfg_log(SCFG_LOG_WARNING,
                     "ax-scfg: %s sets CFG_ID_%s on %u lines; the write replaced line %u, "
                     "which start-up applies last\n",
                     path, items[i]->name, edit.notes[i].setting, edit.notes[i].line_number);
    return committed;
}
