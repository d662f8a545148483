// The two module parameters, fixed when the module is loaded.
#pragma once

extern "C" {
// Path of the configuration file.
extern char *scfg_file;
// Debug report bits; start-up clears scfg_debug_inconsistent after the file stage.
extern int debug_level;
}

enum scfg_debug_bits : int {
    scfg_debug_update = 1,       // "update" trace line after each stored value
    scfg_debug_read = 2,         // "read" trace line on each successful scfg_read
    scfg_debug_inconsistent = 8, // "%s is inconsistent" for each changed value
};
