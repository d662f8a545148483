// SPDX-License-Identifier: GPL-2.0-only
#include "core/module/apply_file.h"

#include "core/access/update.h"
#include "core/file/line_grammar.h"
#include "core/file/line_item.h"
#include "core/file/load_file.h"
#include "vuzarad/scfg.h"

// Loads the file whole, then parses its lines in place and applies each pair at once, in file
// order, so the last line for an item decides its value.
scfg_file_applied parse_scfg_file(const char *path)
{
    loaded_file file;
    if (const file_status failed = load_file(path, &file); failed < 0)
        return {-1, failed};

    cfg_lines lines(file.text.get(), file.size);
    while (char *line = lines.next()) {
        cfg_pair pair;
        const int result = parse_cfg_line(line, &pair);
        // Pairs from the lines before this one stay applied.
        if (result == cfg_line_error)
            return {SCFG_PARAM, 0};
        if (result == cfg_line_pair)
            (void)scfg_update_resolved(item_set_by(pair), pair.name, pair.value);
    }
    return {0, 0};
}
