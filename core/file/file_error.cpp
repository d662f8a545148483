#include "core/file/file_error.h"

#include "core/seam/kernel_lib.h"

namespace {

struct error_text {
    int32_t number;
    const char *text;
};

// The C library's own wording, so that the module's messages and the tool's read
// the same.
constexpr error_text texts[] = {
    {scfg_errno::perm, "Operation not permitted"},
    {scfg_errno::noent, "No such file or directory"},
    {scfg_errno::intr, "Interrupted system call"},
    {scfg_errno::io, "Input/output error"},
    {scfg_errno::nxio, "No such device or address"},
    {scfg_errno::badf, "Bad file descriptor"},
    {scfg_errno::again, "Resource temporarily unavailable"},
    {scfg_errno::nomem, "Cannot allocate memory"},
    {scfg_errno::acces, "Permission denied"},
    {scfg_errno::busy, "Device or resource busy"},
    {scfg_errno::exist, "File exists"},
    {scfg_errno::xdev, "Invalid cross-device link"},
    {scfg_errno::notdir, "Not a directory"},
    {scfg_errno::isdir, "Is a directory"},
    {scfg_errno::inval, "Invalid argument"},
    {scfg_errno::nfile, "Too many open files in system"},
    {scfg_errno::mfile, "Too many open files"},
    {scfg_errno::txtbsy, "Text file busy"},
    {scfg_errno::fbig, "File too large"},
    {scfg_errno::nospc, "No space left on device"},
    {scfg_errno::rofs, "Read-only file system"},
    {scfg_errno::mlink, "Too many links"},
    {scfg_errno::nametoolong, "File name too long"},
    {scfg_errno::nolck, "No locks available"},
    {scfg_errno::notempty, "Directory not empty"},
    {scfg_errno::loop, "Too many levels of symbolic links"},
    {scfg_errno::overflow, "Value too large for defined data type"},
    {scfg_errno::timedout, "Connection timed out"},
    {scfg_errno::stale, "Stale file handle"},
    {scfg_errno::dquot, "Disk quota exceeded"},
};

} // namespace

const char *file_error_text(file_status status, char *spare)
{
    if (status == scfg_no_reason)
        return nullptr;
    const int32_t number = status < 0 ? -status : status;
    for (const error_text &e : texts)
        if (e.number == number)
            return e.text;
    (void)snprintf(spare, 20, "error %d", static_cast<int>(number));
    return spare;
}
