// SPDX-License-Identifier: GPL-2.0-only
#include "core/access/module_globals.h"

namespace {
// A writable array rather than a literal: the kernel's charp parameter type holds a
// plain char pointer.
constinit char scfg_file_default[] = SCFG_DEFAULT_FILE;
} // namespace

extern "C" {
constinit char *scfg_file = scfg_file_default;
constinit int debug_level = 0;
}
