// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/file_error.h"

#include "core/seam/ax_osal.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

namespace {

// The C library's own wording, so that the module's messages and the tool's read
// the same; one block of texts and a byte per number, the module being small.
constexpr char texts[] = "Operation not permitted\0"           // perm
                         "No such file or directory\0"         // noent
                         "Input/output error\0"                // io
                         "No such device or address\0"         // nxio
                         "Bad file descriptor\0"               // badf
                         "Resource temporarily unavailable\0"  // again
                         "Cannot allocate memory\0"            // nomem
                         "Permission denied\0"                 // acces
                         "File exists\0"                       // exist
                         "Invalid cross-device link\0"         // xdev
                         "Not a directory\0"                   // notdir
                         "Is a directory\0"                    // isdir
                         "Invalid argument\0"                  // inval
                         "Too many open files in system\0"     // nfile
                         "Too many open files\0"               // mfile
                         "File too large\0"                    // fbig
                         "No space left on device\0"           // nospc
                         "Read-only file system\0"             // rofs
                         "File name too long\0"                // nametoolong
                         "No locks available\0"                // nolck
                         "Too many levels of symbolic links\0" // loop
                         "Stale file handle\0"                 // stale
                         "Disk quota exceeded";                // dquot

constexpr uint8_t numbers[] = {
    scfg_errno::perm,  scfg_errno::noent, scfg_errno::io,          scfg_errno::nxio,
    scfg_errno::badf,  scfg_errno::again, scfg_errno::nomem,       scfg_errno::acces,
    scfg_errno::exist, scfg_errno::xdev,  scfg_errno::notdir,      scfg_errno::isdir,
    scfg_errno::inval, scfg_errno::nfile, scfg_errno::mfile,       scfg_errno::fbig,
    scfg_errno::nospc, scfg_errno::rofs,  scfg_errno::nametoolong, scfg_errno::nolck,
    scfg_errno::loop,  scfg_errno::stale, scfg_errno::dquot};

constexpr uint32_t count_texts()
{
    uint32_t count = 1;
    for (const char c : texts)
        count += c == '\0';
    return count - 1; // the literal's own NUL ends the last text
}
static_assert(count_texts() == sizeof(numbers), "one text for each number");

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] const char *error_text(file_status status, char *spare)
{
    if (status == scfg_no_reason)
        return nullptr;
    if (status == -AX_ENOTREG)
        return "not a regular file";
    const int32_t number = status < 0 ? -status : status;
    const char *text = texts;
    for (const uint8_t known : numbers) {
        if (known == number)
            return text;
        text += strlen(text) + 1;
    }
    (void)snprintf(spare, 20, "error %d", static_cast<int>(number));
    return spare;
}

bool appears_before(const cfg_item *const *items, uint32_t index)
{
    for (uint32_t i = 0; i < index; ++i)
        if (items[i] == items[index])
            return true;
    return false;
}

} // namespace

const char *file_error_text(file_status status, char *spare)
{
    return error_text(status, spare);
}

void warn_file_failure(const char *path, const file_outcome &outcome, const cfg_item *const *items,
                       uint32_t count)
{
    char spare[20];
    const char *const text = error_text(outcome.reason(), spare);
    const char *const colon = text ? ": " : "";
    if (count == 0)
        scfg_log(SCFG_LOG_WARNING, "ax-scfg: %s %s%s%s; no line was removed\n", path,
                 outcome.words(), colon, text ? text : "");
    for (uint32_t i = 0; i < count; ++i)
        if (!appears_before(items, i))
            scfg_log(SCFG_LOG_WARNING, "ax-scfg: %s %s%s%s; CFG_ID_%s is kept in memory only\n",
                     path, outcome.words(), colon, text ? text : "", items[i]->name);
}
