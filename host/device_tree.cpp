// SPDX-License-Identifier: GPL-2.0-only
#include "host/device_tree.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <libfdt.h>

#include "core/seam/kernel_api.h"

// One property of a node, linked to the next in the node's list.
struct property {
    const char *name;
    int length;
    const void *value;
    const property *next;
};

// A node of the loaded tree: its place in the blob and its property list.
struct device_node {
    int offset;
    std::string name;           // the value of its "name" property, up to a NUL
    std::string synthetic_name; // that value with its NUL, when the kernel adds it
    std::vector<property> properties;
};

namespace {

struct loaded_tree {
    std::vector<uint64_t> blob; // 8-byte aligned, as libfdt wants it
    std::map<int, std::unique_ptr<device_node>> nodes;
    std::set<const device_node *> members;
    long references = 0;

    const void *fdt() const { return blob.data(); }
};

std::mutex tree_mutex;
std::unique_ptr<loaded_tree> tree; // under tree_mutex

// The kernel's case folding: ASCII and the Latin-1 capitals.
unsigned char fold(unsigned char c)
{
    const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return upper ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool same_ignoring_case(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

// A node's name without its unit address: everything before its last '@'.
std::string unit_name(const char *full)
{
    const char *at = std::strrchr(full, '@');
    return at ? std::string(full, at) : std::string(full);
}

device_node *node_at(loaded_tree &t, int offset)
{
    std::unique_ptr<device_node> &slot = t.nodes[offset];
    if (slot)
        return slot.get();

    auto node = std::make_unique<device_node>();
    node->offset = offset;
    bool has_name = false;
    int prop_offset;
    fdt_for_each_property_offset(prop_offset, t.fdt(), offset)
    {
        const char *name = nullptr;
        int length = 0;
        const void *value = fdt_getprop_by_offset(t.fdt(), prop_offset, &name, &length);
        if (!value || !name)
            continue;
        node->properties.push_back({name, length, value, nullptr});
        if (std::strcmp(name, "name") == 0 && !has_name) {
            has_name = true;
            const auto *text = static_cast<const char *>(value);
            node->name.assign(text, strnlen(text, static_cast<size_t>(length)));
        }
    }
    if (!has_name) {
        const char *full = fdt_get_name(t.fdt(), offset, nullptr);
        node->name = unit_name(full ? full : "");
        node->synthetic_name = node->name;
        node->properties.push_back({"name", static_cast<int>(node->name.size() + 1),
                                    node->synthetic_name.c_str(), nullptr});
    }
    for (size_t i = 0; i + 1 < node->properties.size(); ++i)
        node->properties[i].next = &node->properties[i + 1];

    t.members.insert(node.get());
    slot = std::move(node);
    return slot.get();
}

device_node *take_reference(loaded_tree &t, int offset)
{
    device_node *node = node_at(t, offset);
    ++t.references;
    return node;
}

bool is_member(const loaded_tree *t, const device_node *node)
{
    return t && node && t->members.count(node);
}

// The child of `parent` whose full name (unit address included) is exactly
// name[0, length), or -1.
int child_named(const void *fdt, int parent, const char *name, size_t length)
{
    int child;
    fdt_for_each_subnode(child, fdt, parent)
    {
        const char *full = fdt_get_name(fdt, child, nullptr);
        if (full && std::strlen(full) == length && std::memcmp(full, name, length) == 0)
            return child;
    }
    return -1;
}

int resolve_path(const void *fdt, const char *path, bool aliases_allowed);

// The node an alias of /aliases names, or -1.
int resolve_alias(const void *fdt, const char *alias, size_t length)
{
    const int aliases = child_named(fdt, 0, "aliases", 7);
    if (aliases < 0)
        return -1;
    int prop_offset;
    fdt_for_each_property_offset(prop_offset, fdt, aliases)
    {
        const char *name = nullptr;
        int value_length = 0;
        const auto *value = static_cast<const char *>(
            fdt_getprop_by_offset(fdt, prop_offset, &name, &value_length));
        if (!value || !name || std::strlen(name) != length || std::memcmp(name, alias, length) != 0)
            continue;
        if (value_length < 1 || !std::memchr(value, '\0', static_cast<size_t>(value_length)))
            return -1;
        return resolve_path(fdt, value, false);
    }
    return -1;
}

// A full path, or an alias followed by a path below it; an option text after ':'
// ends the path.  Every component is matched exactly.
int resolve_path(const void *fdt, const char *path, bool aliases_allowed)
{
    if (std::strcmp(path, "/") == 0)
        return 0;
    const char *p = path;
    int node = 0;
    if (*p != '/') {
        if (!aliases_allowed)
            return -1;
        const size_t length = std::strcspn(p, "/:");
        node = resolve_alias(fdt, p, length);
        p += length;
    }
    while (node >= 0 && *p == '/') {
        ++p;
        const size_t length = std::strcspn(p, "/:");
        if (length == 0)
            return -1;
        node = child_named(fdt, node, p, length);
        p += length;
    }
    return node;
}

// The strings of a string-list property that end within its length.
template <typename Visit> void for_each_string(const property &prop, Visit visit)
{
    const auto *text = static_cast<const char *>(prop.value);
    const auto length = static_cast<size_t>(prop.length > 0 ? prop.length : 0);
    for (size_t at = 0; at < length;) {
        const void *end = std::memchr(text + at, '\0', length - at);
        if (!end)
            return;
        if (!visit(text + at))
            return;
        at = static_cast<size_t>(static_cast<const char *>(end) - text) + 1;
    }
}

std::vector<uint64_t> read_blob(const char *path, size_t *size)
{
    std::vector<uint64_t> words;
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return words;
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.append(chunk, n);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed || bytes.empty())
        return words;
    words.resize((bytes.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(words.data(), bytes.data(), bytes.size());
    *size = bytes.size();
    return words;
}

} // namespace

namespace host_dt {

bool load(const char *dtb_path)
{
    size_t size = 0;
    const std::vector<uint64_t> blob = read_blob(dtb_path, &size);
    if (blob.empty()) {
        unload();
        return false;
    }
    return load_blob(blob.data(), size).empty();
}

std::string load_blob(const void *bytes, size_t size)
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    tree.reset();
    if (size == 0)
        return "holds no bytes";
    auto loaded = std::make_unique<loaded_tree>();
    loaded->blob.resize((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(loaded->blob.data(), bytes, size);
    // The blob's own header says how long it is: a size beyond the bytes is refused
    // before libfdt looks further.
    if (const int error = fdt_check_full(loaded->fdt(), size); error != 0)
        return fdt_strerror(error);
    tree = std::move(loaded);
    return {};
}

void unload()
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    tree.reset();
}

long live_references()
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    return tree ? tree->references : 0;
}

std::string path_of(const device_node *node)
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    if (!is_member(tree.get(), node))
        return {};
    char path[1024];
    return fdt_get_path(tree->fdt(), node->offset, path, sizeof(path)) == 0 ? path : "";
}

} // namespace host_dt

device_node *of_find_node_opts_by_path(const char *path, const char **opts)
{
    if (opts) {
        const char *separator = path ? std::strchr(path, ':') : nullptr;
        *opts = separator ? separator + 1 : nullptr;
    }
    const std::lock_guard<std::mutex> hold(tree_mutex);
    if (!tree || !path)
        return nullptr;
    const int offset = resolve_path(tree->fdt(), path, true);
    return offset < 0 ? nullptr : take_reference(*tree, offset);
}

// The kernel's score: the earlier the matching string in the list, the higher.
int of_device_is_compatible(const device_node *node, const char *compat)
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    if (!is_member(tree.get(), node) || !compat || !*compat)
        return 0;
    for (const property &prop : node->properties) {
        if (std::strcmp(prop.name, "compatible") != 0)
            continue;
        int score = 0, index = 0;
        for_each_string(prop, [&](const char *entry) {
            if (same_ignoring_case(entry, compat)) {
                score = INT_MAX / 2 - (index << 2);
                return false;
            }
            ++index;
            return true;
        });
        return score;
    }
    return 0;
}

// The nodes after `from` in depth-first order, not only its children; from the
// root itself when `from` is none.  Drops the reference of `from`.
device_node *of_find_node_by_name(device_node *from, const char *name)
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    loaded_tree *t = tree.get();
    const bool from_here = is_member(t, from);
    if (from_here)
        --t->references;
    if (!t || !name || (from && !from_here))
        return nullptr;

    for (int offset = from ? fdt_next_node(t->fdt(), from->offset, nullptr) : 0; offset >= 0;
         offset = fdt_next_node(t->fdt(), offset, nullptr)) {
        if (same_ignoring_case(node_at(*t, offset)->name.c_str(), name))
            return take_reference(*t, offset);
    }
    return nullptr;
}

void scfg_of_node_put(device_node *node)
{
    const std::lock_guard<std::mutex> hold(tree_mutex);
    if (is_member(tree.get(), node))
        --tree->references;
}

property *scfg_of_first_property(const device_node *node)
{
    if (!node || node->properties.empty())
        return nullptr;
    return const_cast<property *>(&node->properties.front());
}

property *scfg_of_next_property(const property *prop)
{
    return prop ? const_cast<property *>(prop->next) : nullptr;
}

const char *scfg_of_property_name(const property *prop)
{
    return prop->name;
}

int scfg_of_property_length(const property *prop)
{
    return prop->length;
}

const void *scfg_of_property_value(const property *prop)
{
    return prop->value;
}
