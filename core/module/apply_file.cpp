// SPDX-License-Identifier: GPL-2.0-only
#include "core/module/apply_file.h"

#include "core/access/update.h"
#include "core/file/line_grammar.h"
#include "core/file/load_file.h"
#include "vuzarad/scfg.h"

// Loads the file, then updates items line by line; updates made before a refused line stay in
// place.
int parse_scfg_file(const char *path)
{
    uint32_t size = 0;
    kernel_block text = load_file(path, &size);
    if (!text)
        return -1;

    cfg_lines lines(text.get(), size);
    while (char *line = lines.next()) {
        cfg_pair pair;
        const int result = parse_cfg_line(line, &pair);
        if (result == cfg_line_error)
            return SCFG_PARAM;
        // The result is dropped, so a failed update does not keep later lines from being applied.
        if (result == cfg_line_pair)
            (void)scfg_update(pair.name, pair.value);
    }
    return 0;
}
