// SPDX-License-Identifier: GPL-2.0-only
#include "device_tree_input.h"

#include <cstring>
#include <libfdt.h>

#include "fuzz_support.h"

namespace fuzz_support {

// Turns fuzz text into properties that build_dtb writes in the same order and options_apply judges
// without reading the blob. Empty text gives shape 0 and no properties, so the tree still has both
// nodes.
dt_input parse_dt_input(const std::string &text)
{
    dt_input input;
    if (text.empty())
        return input;
    input.shape = static_cast<uint8_t>(text[0]);
    // A final line feed adds no property, but an empty line between two others gives one with an
    // empty name and value.
    for (size_t start = 1; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        // The first separator splits, so "a:b=c" is name "a" with the three bytes "b=c" and no NUL
        // added.
        const size_t split = line.find_first_of("=:");
        dt_property prop;
        prop.name = line.substr(0, split);
        // A property name is a C string in the blob.
        prop.name = prop.name.substr(0, prop.name.find('\0'));
        if (split != std::string::npos) {
            prop.value = line.substr(split + 1);
            if (line[split] == '=')
                prop.value.push_back('\0');
        }
        input.options.push_back(prop);
    }
    return input;
}

namespace {

// libfdt's sequential writer needs this order: reserve map, then nodes, each closed after its
// contents. The first failing call ends the build, and build_dtb aborts on it.
bool write_tree(void *blob, int size, const dt_input &input)
{
    const bool incompatible = input.shape & shape_incompatible;
    std::string compatible = incompatible ? "velmora,ax-scfg-lite" : "velmora,ax-scfg";
    compatible.push_back('\0');
    // The explicit length 13 keeps the NUL that separates the two list entries.
    if (input.shape & shape_compatible_list)
        compatible.insert(0, std::string("vendor,board\0", 13));

    if (fdt_create(blob, size) != 0 || fdt_finish_reservemap(blob) != 0 ||
        fdt_begin_node(blob, "") != 0)
        return false;
    if (!(input.shape & shape_no_store_node)) {
        if (fdt_begin_node(blob, "ax-scfg") != 0 ||
            fdt_property(blob, "compatible", compatible.data(),
                         static_cast<int>(compatible.size())) != 0)
            return false;
        if (!(input.shape & shape_no_options)) {
            if (fdt_begin_node(blob, "options") != 0)
                return false;
            for (const dt_property &prop : input.options)
                if (fdt_property(blob, prop.name.c_str(), prop.value.data(),
                                 static_cast<int>(prop.value.size())) != 0)
                    return false;
            if (fdt_end_node(blob) != 0)
                return false;
        }
        if (fdt_end_node(blob) != 0)
            return false;
    }
    return fdt_end_node(blob) == 0 && fdt_finish(blob) == 0;
}

} // namespace

std::vector<char> build_dtb(const dt_input &input)
{
    // 512 covers the fixed parts. A property takes a 12-byte header, its padded value and its name
    // with a NUL: name "ab" with 5 bytes needs 23, and 41 are reserved.
    size_t size = 512;
    for (const dt_property &prop : input.options)
        size += 2 * prop.name.size() + prop.value.size() + 32;
    std::vector<char> blob(size);
    FUZZ_CHECK(write_tree(blob.data(), static_cast<int>(blob.size()), input));
    // fdt_finish has set the total size to the bytes used, so the spare tail is cut.
    blob.resize(fdt_totalsize(blob.data()));
    return blob;
}

bool options_apply(const dt_input &input)
{
    if (input.shape & (shape_incompatible | shape_no_options | shape_no_store_node))
        return false;
    // The first "name" property decides; later duplicates are not looked at.
    for (const dt_property &prop : input.options) {
        if (prop.name != "name")
            continue;
        const std::string name = prop.value.substr(0, prop.value.find('\0'));
        if (name.size() != 7)
            return false;
        // ASCII case is ignored, so "OPTIONS" matches too.
        for (size_t i = 0; i < name.size(); ++i)
            if ((name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]) != "options"[i])
                return false;
        return true;
    }
    return true;
}

} // namespace fuzz_support
