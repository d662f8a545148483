// SPDX-License-Identifier: GPL-2.0-only
// Start-up on an arbitrary configuration file and arbitrary device-tree overrides.
// It always completes, leaks nothing, holds no node reference afterwards, and gives
// the values and the log of a plain model of its stages: the file walked line by
// line up to the first refused line, then the override properties in order, each
// line and property applied by the store's own grammar and update.
//
// Input: one byte whose low four bits are debug_level at load; the configuration
// file's bytes; then, when the marker "\n%dt%\n" follows, a device tree as
// device_tree_input.h describes it (without the marker, the board has no tree).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/access/shown_key.h"
#include "core/access/update.h"
#include "device_tree_input.h"
#include "core/file/line_grammar.h"
#include "fuzz_support.h"
#include "host/device_tree.h"
#include "host/faults.h"
#include "core/seam/kernel_api.h"

namespace {

using fuzz_support::take_log;
using lines = std::vector<std::string>;

constexpr char tree_marker[] = "\n%dt%\n";

fuzz_support::scratch_folder folder;

void append(lines &to, const lines &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The file stage, line by line; whether a line was refused.
bool model_file_stage(const std::string &content)
{
    for (const fuzz_support::line_span &span : fuzz_support::lines_of(content)) {
        auto line = fuzz_support::text_copy(content.data() + span.start, span.end - span.start);
        cfg_pair pair;
        const int result = parse_cfg_line(line.get(), &pair);
        if (result == cfg_line_error)
            return true;
        if (result == cfg_line_pair)
            (void)scfg_update(pair.name, pair.value);
    }
    return false;
}

// The device-tree stage by its rule, which the model has to restate (the store's
// own update applies each value): every property of the options node in order,
// except one named exactly "name" and one shorter than two bytes (no value, or the
// empty text), is a key and its value's text up to the first NUL.  A value with no
// NUL within its length is no text: refused with the update's message, and nothing
// behind the property is read.
void model_tree_stage(const fuzz_support::dt_input &tree)
{
    for (const fuzz_support::dt_property &prop : tree.options) {
        if (prop.name == "name" || prop.value.size() < 2)
            continue;
        if (prop.value.find('\0') == std::string::npos) {
            // The name as every message shows a key (tested on its own).
            scfg_log(SCFG_LOG_WARNING, "ax-scfg: value of %s parse failed\n",
                     show_key(prop.name.c_str()).text);
            continue;
        }
        (void)scfg_update(prop.name.c_str(), prop.value.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int debug = data[0] & 0x0f;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const size_t marker = rest.find(tree_marker, 0, sizeof(tree_marker) - 1);
    const std::string content = rest.substr(0, marker);

    const std::string config = folder.file("scfg.txt");
    const std::string dtb = folder.file("board.dtb");
    fuzz_support::write_file(config, content);
    fuzz_support::dt_input tree;
    bool loaded = false;
    if (marker != std::string::npos) {
        tree = fuzz_support::parse_dt_input(rest.substr(marker + sizeof(tree_marker) - 1));
        const std::vector<char> blob = fuzz_support::build_dtb(tree);
        fuzz_support::write_file(dtb, blob.data(), blob.size());
        loaded = host_dt::load(dtb.c_str());
        std::remove(dtb.c_str());
    } else {
        host_dt::unload();
    }

    // What start-up should do, stage by stage.
    fuzz_support::unload(config, debug);
    scfg_bind_values();
    host_log::clear();
    lines expected{"<6>SCFG initialize start."};
    const bool refused = model_file_stage(content);
    append(expected, take_log());
    if (refused)
        expected.push_back("<6>load " + config + " failed");
    debug_level &= ~scfg_debug_inconsistent;
    if (loaded && fuzz_support::options_apply(tree))
        model_tree_stage(tree);
    append(expected, take_log());
    expected.push_back("<6>SCFG initialize done.");
    const std::string expected_pool = fuzz_support::pool();

    // What it does.
    fuzz_support::unload(config, debug);
    const long live = host_faults::live_allocations();
    FUZZ_CHECK(scfg_init() == 0);
    const lines log = take_log();
    FUZZ_CHECK(host_dt::live_references() == 0);
    FUZZ_CHECK(log == expected);
    FUZZ_CHECK(fuzz_support::pool() == expected_pool);
    FUZZ_CHECK(debug_level == (debug & ~scfg_debug_inconsistent));
    scfg_exit();
    FUZZ_CHECK(take_log() == lines{"<6>scfg_module exit."});
    FUZZ_CHECK(host_faults::live_allocations() == live);

    std::remove(config.c_str());
    host_dt::unload();
    return 0;
}
