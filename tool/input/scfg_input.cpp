// SPDX-License-Identifier: GPL-2.0-only
#include "tool/input/scfg_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool/command.h"
#include "tool/input/bounded_read.h"
#include "tool/text/voice.h"

namespace {

// The stream's bytes in a memory file of the tool's own, open for the rest of the
// run: no name in any folder, nothing left behind, and start-up reads it as the
// regular file it is.  Its path, or empty with the reason.
std::string private_copy(const std::string &bytes, std::string *why)
{
    const int fd = memfd_create("vuzarad-input", 0);
    if (fd < 0) {
        *why = std::strerror(errno);
        return {};
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            *why = std::strerror(errno);
            (void)close(fd);
            return {};
        }
        done += static_cast<size_t>(put);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

std::string prepare_scfg_file(module_parameters &params, bool writes)
{
    const std::string path = params.scfg_file;
    const std::string shown = voice::shown_name(path);
    settings.scfg_read_path = path;
    std::string why;
    struct stat info {};
    const bool standard_input = path == "-";
    if (!standard_input && stat(path.c_str(), &info) != 0)
        return {}; // nothing there (start-up says so), or nothing the tool may look at
    if (!standard_input && S_ISREG(info.st_mode)) {
        if (static_cast<uint64_t>(info.st_size) > input_bound)
            return shown + " is larger than " + input_bound_words +
                   ", the most the tool reads: refused unread";
        return {};
    }
    if (!standard_input && S_ISDIR(info.st_mode))
        return {}; // start-up names it
    const bool stream = standard_input || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    if (!stream)
        return shown + " is " + kind_words(path) + ", not a regular file: refused unread";
    if (writes)
        return shown + " is " + (standard_input ? "standard input" : kind_words(path)) +
               ": a write cannot rewrite it; nothing was written";
    const input_read read = read_bounded(path);
    if (!read.why.empty())
        return shown + ": " + read.why;
    const std::string copy = private_copy(read.bytes, &why);
    if (copy.empty())
        return shown + ": no private copy of the stream could be made (" + why + ")";
    params.scfg_file = copy;
    settings.scfg_read_path = copy;
    return {};
}
