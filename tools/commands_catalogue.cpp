// Whole-store commands: start-up alone, every item's line, the catalogue.
#include <cstdio>
#include <cstring>

#include "codec/codec.h"
#include "command.h"
#include "file/item_line.h"
#include "lint.h"
#include "registry/catalogue.h"
#include "registry/value_copy.h"
#include "voice.h"

namespace {

std::string counted(uint32_t count, const char *one, const char *many)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 line", 0 gives "0 lines".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One line: what start-up made of the file and of the device tree.
int run_load()
{
    std::string line = settings.scfg_file + ": ";
    // An empty optional means there was no file to review, which is worded differently from a file
    // with 0 lines applied.
    if (const std::optional<file_review> file = review_file(settings.scfg_file))
        line += counted(file->applied, "line", "lines") + " applied, " +
                std::to_string(file->refused) + " refused, " + std::to_string(file->skipped) +
                " skipped";
    else
        line += "not loaded";
    if (settings.dtb.empty())
        line += "; no device tree";
    else {
        tree_review tree;
        {
            // The review's kernel messages are kept off standard error only within this block. The
            // tree is declared outside it, so that the counts outlive the muting.
            const voice::muted quiet;
            tree = review_device_tree();
        }
        line += "; device tree: " + counted(tree.applied, "override", "overrides") + " applied, " +
                std::to_string(tree.refused) + " refused";
    }
    std::printf("%s\n", line.c_str());
    // Refused lines or overrides do not change the exit status; they show only in the counts.
    return exit_ok;
}

int run_dump()
{
    int code = exit_ok;
    for (const cfg_item &row : ax_cfg_id) {
        // The line is composed from this snapshot of the item and not from the table row, so the
        // text comes from one copy of the value.
        const cfg_item_snapshot value(&row);
        char line[scfg_line_buffer_size];
        const uint32_t length = compose_item_line(line, &value.item);
        // A length of 0 is how compose_item_line reports a text that does not fit the file's
        // grammar.
        if (length == 0) {
            // Only the device tree can give a text that no file line can hold; a line
            // that start-up would refuse would lose every line after it.
            std::fprintf(stderr,
                         "vuzarad: CFG_ID_%s holds a text that a configuration file cannot "
                         "hold ('\"', '#', '[', ';' or a line feed); its line is left out\n",
                         row.name);
            // The failure is remembered and the loop goes on, so one such item costs its own line
            // and not the ones after it.
            code = exit_failed;
            continue;
        }
        // The length is passed explicitly, so the output does not depend on a terminator in the
        // buffer.
        std::fwrite(line, 1, length, stdout);
    }
    return code;
}

int run_list()
{
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const cfg_item &row = ax_cfg_id[id];
        // The row points into the pool of current values, and its distance from the start of that
        // pool is the item's position. The default pool has the same layout: a value that starts
        // 12 bytes in has its default 12 bytes into the default pool.
        const uint32_t position = static_cast<uint32_t>(row.value - scfg_values_mem.bytes);
        uint8_t bytes[scfg_max_item_length];
        std::memcpy(bytes, catalogue::default_pool.bytes + position, row.length);
        // A temporary item with the row's name, parser and length but the default bytes makes the
        // ordinary formatter show the default instead of the current value. It points at the local
        // buffer, so it is good only within this pass of the loop.
        const cfg_item defaults{row.name, bytes, row.parser, row.length};
        char text[scfg_scratch_size];
        // The catalogue is no place to read a built-in secret from.
        const char *shown = scfg_item_is_secret(&row)
                                ? "<hidden>"
                                : cfg_item_sprintf(text, sizeof(text), &defaults);
        // A null text is printed as an empty last column, which keeps six tab-separated columns on
        // the line.
        std::printf("%u\t%s\t%s\t%u\t%u\t%s\n", id, row.name, lookup_parser_name(row.parser),
                    row.length, position, shown ? shown : "");
    }
    return exit_ok;
}

} // namespace

// The order of these calls is the order in which the examples appear in the tool's footer.
void add_catalogue_commands(CLI::App &tool, command_list &commands)
{
    add_command(tool, commands, "load",
                "Starts the store on scfg_file and the device tree and shuts it down. Prints "
                "one line: the file's lines applied, refused (a value the item's parser "
                "refuses, or the line that stops the load) and skipped (naming no item, or "
                "never reached), and the device tree's overrides applied and refused; -v shows "
                "the whole kernel log of start-up.",
                "vuzarad scfg_file=board.txt --dtb board.dtb load   prints: board.txt: 16 lines "
                "applied, 0 refused, 0 skipped; device tree: 4 overrides applied, 0 refused",
                run_load);
    add_command(tool, commands, "dump",
                "Prints every item's current value as the line a write puts into the "
                "configuration file, 581 lines in id order: a complete configuration file. "
                "An item holding a text that no file line can hold (only a device tree can "
                "give one) is left out with a message on standard error, and the exit status "
                "is 1.",
                "vuzarad scfg_file=board.txt --dtb board.dtb dump > complete.txt", run_dump);
    add_command(tool, commands, "list",
                "Prints the catalogue, 581 lines in id order: id, name, type keyword, length, "
                "pool position and default value text, separated by tabs.",
                "vuzarad list | grep MAC_ADDRESS", run_list);
    // This marks the entry appended last, the list command. It must directly follow that
    // registration, since a command added in between would be marked instead.
    commands.back().uses_store = false;
}
