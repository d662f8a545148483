// SPDX-License-Identifier: GPL-2.0-only
#include "bench/bench_files.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <libfdt.h>

#include "core/access/module_globals.h"
#include "core/codec/codec.h"
#include "core/file/item_line.h"
#include "core/module/lifecycle.h"
#include "host/log_sink.h"
#include "host/module_state.h"
#include "core/seam/kernel_api.h"
#include "core/registry/cfg_item.h"

namespace bench {
namespace {

// The folder's owner: removed with everything in it at exit.
struct temp_folder {
    // Set only after mkdtemp succeeds. When the constructor throws, the destructor does not run
    // and nothing is removed.
    std::string path;
    explicit temp_folder(const std::string &parent)
    {
        // mkdtemp replaces the six X's in place, so it needs this writable copy.
        std::string pattern = parent + "/vuzarad-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a folder in " + parent);
        path = pattern;
    }
    ~temp_folder() { std::filesystem::remove_all(path); }
};

// The item's default in the form a device-tree property gives it: the parser's
// text without the line grammar's normalisation, so an array loses its braces.
std::string device_tree_text(const cfg_item &item)
{
    char text[scfg_scratch_size];
    // The empty result tells build_overrides_blob to pass over the item.
    if (!cfg_item_sprintf(text, sizeof(text), &item))
        return {};
    std::string value = text;
    // The size test keeps a lone "{" or "}" from being cut. "{1,2}" gives "1,2", and "{}" gives an
    // empty text.
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        value = value.substr(1, value.size() - 2);
    return value;
}

// libfdt reports failure as a negative number; throwing ends the build at the first failed step.
void check(int fdt_status, const char *what)
{
    if (fdt_status < 0)
        throw std::runtime_error(std::string("libfdt: ") + what + ": " + fdt_strerror(fdt_status));
}

// Uses libfdt's sequential writing calls, which must come in this order: create, reserve map,
// nodes with their properties, finish. Unloads the module state before and after, so it must not
// run while a store is started.
std::vector<char> build_overrides_blob()
{
    host_module::unload_state();
    scfg_bind_values();

    // Working space only: a call that no longer fits fails and check throws. The block is cut to
    // its real size after fdt_finish.
    std::vector<char> blob(64 * 1024);
    void *fdt = blob.data();
    check(fdt_create(fdt, static_cast<int>(blob.size())), "create");
    check(fdt_finish_reservemap(fdt), "reservemap");
    check(fdt_begin_node(fdt, ""), "root");
    check(fdt_begin_node(fdt, "ax-scfg"), "ax-scfg");
    check(fdt_property_string(fdt, "compatible", "velmora,ax-scfg"), "compatible");
    check(fdt_begin_node(fdt, "options"), "options");
    // Every ninth item, skipping texts that start-up would skip (an empty STRING).
    unsigned made = 0;
    // The id grows by 9 after a property and by 1 after an empty text. The 64th property is tried
    // at id 63 * 9 = 567 plus the skips so far, so with ids up to 580 at most 13 skips can be
    // afforded.
    for (uint32_t id = 0; id < scfg_item_count && made < override_count;) {
        const cfg_item &item = ax_cfg_id[id];
        const std::string value = device_tree_text(item);
        if (value.empty()) {
            ++id; // the next item instead
            continue;
        }
        std::string key;
        // Rotates on the number made, not on the id: the step of 9 is a multiple of 3, so id % 3
        // would give the same key form until a skip.
        switch (made % 3) {
        case 0: key = std::string(scfg_id_prefix) + item.name; break;
        case 1: key = item.name; break;
        default: key = std::to_string(id); break;
        }
        check(fdt_property_string(fdt, key.c_str(), value.c_str()), "override");
        ++made;
        id += 9;
    }
    check(fdt_end_node(fdt), "options end");
    check(fdt_end_node(fdt), "ax-scfg end");
    check(fdt_end_node(fdt), "root end");
    check(fdt_finish(fdt), "finish");
    // fdt_finish has set the total size to what is really used, so this only shrinks the vector.
    blob.resize(fdt_totalsize(fdt));
    host_module::unload_state();
    if (made != override_count)
        throw std::runtime_error("too few items for the device-tree overrides");
    return blob;
}

} // namespace

// Composed on the first call and kept. That call unloads the module state, so it must come before
// start_store; the callers write their file first and then start.
const std::string &complete_file()
{
    static const std::string text = [] {
        host_module::unload_state();
        scfg_bind_values();
        std::string all;
        for (const cfg_item &item : ax_cfg_id) {
            char line[scfg_line_buffer_size];
            const uint32_t length = compose_item_line(line, &item);
            // A dropped line would leave the file incomplete and every benchmark on it would
            // measure less work.
            if (length == 0)
                throw std::runtime_error(std::string("no line for ") + item.name);
            all.append(line, length);
        }
        host_module::unload_state();
        return all;
    }();
    return text;
}

std::string repeated(const std::string &text, unsigned times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (unsigned i = 0; i < times; ++i)
        all += text;
    return all;
}

// The folder is made on the first call, which throws when the parent cannot take it.
const std::string &work_dir()
{
    static const temp_folder folder("/dev/shm");
    return folder.path;
}

const std::string &disk_dir()
{
    static const temp_folder folder("/var/tmp");
    return folder.path;
}

std::string put_file(const std::string &name, const std::string &content, const std::string &dir)
{
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here brings a late write error to light; the stream's destructor would swallow it.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

whole_file::whole_file(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return;
    struct stat st {};
    // One byte more than the file for the NUL, so an empty file still gets a block and a non-null
    // text.
    if (::fstat(fd, &st) == 0)
        text = static_cast<char *>(std::malloc(static_cast<size_t>(st.st_size) + 1));
    size_t done = 0;
    while (text && done < static_cast<size_t>(st.st_size)) {
        // A short read continues at offset done. If the file ends early the loop stops, and size
        // then counts the bytes really held, without the NUL.
        const ssize_t n = ::pread(fd, text + done, st.st_size - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (text)
        text[done] = '\0';
    size = done;
}

whole_file::~whole_file()
{
    std::free(text);
}

const std::string &overrides_dtb()
{
    static const std::string path = [] {
        const std::vector<char> blob = build_overrides_blob();
        // Built from the iterator range because the blob contains zero bytes, which a C string
        // would end at.
        return put_file("overrides.dtb", std::string(blob.begin(), blob.end()));
    }();
    return path;
}

const std::vector<uint32_t> &spread_ids()
{
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> all(scfg_item_count);
        for (uint32_t id = 0; id < scfg_item_count; ++id)
            all[id] = id;
        // The constant seed gives the same order in each run of one build, so runs stay
        // comparable.
        std::mt19937 shuffle_with(581);
        std::shuffle(all.begin(), all.end(), shuffle_with);
        return all;
    }();
    return ids;
}

namespace {
std::string current_path; // scfg_file points into it while the store runs
// Lets stop_store be called at any time: scfg_exit runs once for each start.
bool running = false;
} // namespace

void start_store(const std::string &path, int debug)
{
    // Must come before current_path changes: the running store's scfg_file points into the old
    // text, which the assignment may free.
    stop_store();
    host_module::unload_state();
    current_path = path;
    scfg_file = current_path.data();
    debug_level = debug;
    (void)scfg_init();
    running = true;
}

void stop_store()
{
    if (running)
        scfg_exit();
    running = false;
}

bool starts_cleanly(const std::string &path, unsigned updates, std::string *why)
{
    host_log::clear();
    // Recording starts before the store and ends after the unload, so the shutdown message is
    // caught too.
    host_log::set_record(true);
    start_store(path, scfg_debug_update);
    stop_store();
    host_module::unload_state();
    host_log::set_record(false);

    const std::vector<std::string> expected = {"SCFG initialize start.\n",
                                               "SCFG initialize done.\n", "scfg_module exit.\n"};
    std::vector<std::string> others;
    unsigned stored = 0;
    for (const host_log::record &r : host_log::take()) {
        // rfind from position 0 matches only at the start of the text. The same text at another
        // log level lands in others and fails the check.
        if (r.level == SCFG_LOG_DEFAULT && r.text.rfind("update: ", 0) == 0)
            ++stored;
        else
            others.push_back(r.text);
    }
    // The comparison covers texts and order, so one extra warning is enough to fail. `why` is
    // written only on failure.
    if (others == expected && stored == updates)
        return true;
    *why = "start-up stored " + std::to_string(stored) + " values, not " + std::to_string(updates) +
           ", and logged:";
    // Leaves out the newline at the end of each message, so the reason stays on one line.
    for (const std::string &text : others)
        why->append(" ").append(text, 0, text.size() - 1).append(";");
    return false;
}

} // namespace bench
