/*
 * Loads the whole file, cuts it into NUL-terminated lines and applies each pair through
 * scfg_update, in file order. Pairs applied before a refused line stay applied.
 */
#include "module/apply_file.h"

#include "access/update.h"
#include "file/line_grammar.h"
#include "file/load_file.h"
#include "platform/kernel_lib.h"
#include "vuzarad/scfg.h"

int parse_scfg_file(const char *path)
{
    uint32_t size = 0;
    kernel_block text = load_file(path, &size);
    if (!text)
        return -1;

    char *const start = text.get();
    split_lines(start, size);

    const char *const end = start + size;
    for (char *line = start; line < end;) {
        // Parsing writes NULs into the line, so the next line's start is fixed first.
        char *next = line + strlen(line) + 1;
        cfg_pair pair;
        int result = parse_cfg_line(line, &pair);
        if (result == cfg_line_error)
            return SCFG_PARAM;
        // An unknown name or a value that does not parse leaves the walk going: only the grammar
        // can stop it.
        if (result == cfg_line_pair)
            (void)scfg_update(pair.name, pair.value);
        line = next;
    }
    return 0;
}
