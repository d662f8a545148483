// SPDX-License-Identifier: GPL-2.0-only
// What the fuzz targets share: a failed check that libFuzzer reports as a finding,
// exact-size copies of the input (so AddressSanitizer sees a byte read or written
// past them), a scratch folder for files, and the module's state put back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/access/module_globals.h"
#include "core/module/lifecycle.h"
#include "core/registry/cfg_item.h"
#include "host/log_sink.h"
#include "host/module_state.h"

namespace fuzz_support {

[[noreturn]] inline void fail(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : fuzz_support::fail(__FILE__, __LINE__, #condition))

// A writable NUL-terminated copy of `bytes` in a block of exactly that size plus
// the terminator.
inline std::unique_ptr<char[]> text_copy(const void *bytes, size_t size)
{
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), bytes, size);
    text[size] = '\0';
    return text;
}

inline std::vector<std::string> take_log()
{
    std::vector<std::string> lines;
    for (const host_log::record &r : host_log::take())
        lines.push_back(host_log::raw_line(r));
    return lines;
}

// A private folder for the files of one fuzzing process, in memory where the
// machine has /dev/shm, so that the store's flushes cost nothing.  The files of
// each input are removed after it; the folder goes at exit.
class scratch_folder {
public:
    scratch_folder()
    {
        const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
        if (!base)
            base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = std::string(base) + "/vuzarad-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            fail(__FILE__, __LINE__, "mkdtemp");
        path_ = pattern;
    }
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;
    ~scratch_folder() { rmdir(path_.c_str()); }

    std::string file(const char *name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const void *bytes, size_t size)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(out);
    FUZZ_CHECK(size == 0 || std::fwrite(bytes, 1, size, out) == size);
    FUZZ_CHECK(std::fclose(out) == 0);
}

inline void write_file(const std::string &path, const std::string &bytes)
{
    write_file(path, bytes.data(), bytes.size());
}

inline std::string read_file(const std::string &path)
{
    std::string bytes;
    FILE *in = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(in);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        bytes.append(chunk, n);
    std::fclose(in);
    return bytes;
}

inline bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The module as before its load, with `path` as its configuration file.
inline void unload(const std::string &path, int debug)
{
    host_module::unload_state();
    static std::string file_path;
    file_path = path;
    scfg_file = file_path.data();
    debug_level = debug;
}

inline std::string pool()
{
    return std::string(reinterpret_cast<const char *>(scfg_values_mem.bytes),
                       sizeof(scfg_values_mem.bytes));
}

// The configuration file's lines as the store walks them: each runs to the next
// line feed or NUL, and the walk ends when a line would start at the end.
struct line_span {
    size_t start;
    size_t end; // the terminator's position, or the content's size
};

inline std::vector<line_span> lines_of(const std::string &content)
{
    std::vector<line_span> lines;
    for (size_t start = 0; start < content.size();) {
        size_t end = start;
        while (end < content.size() && content[end] != '\n' && content[end] != '\0')
            ++end;
        lines.push_back({start, end});
        start = end + 1;
    }
    return lines;
}

} // namespace fuzz_support
