// SPDX-License-Identifier: GPL-2.0-only
// The host's device tree: a flattened blob made by dtc, read with libfdt and
// presented to the core as the kernel's OF layer presents the board's tree.
//
// As the kernel does when it unflattens a blob, every node that has no "name"
// property of its own gets one, after the blob's properties: the node's name
// without its unit address, NUL-terminated.  Look-ups by name match that
// property's value.  Names and compatible strings compare as the kernel compares
// them, without regard to case; paths compare exactly.
//
// Nodes are counted references, as with dynamic device trees.  Without a loaded
// blob the board has no device tree: every look-up gives none.
#pragma once

#include <cstddef>
#include <string>

struct device_node;

namespace host_dt {

// Reads and checks a .dtb; replaces the tree loaded before.  On error (unreadable
// file, not a valid blob) false, with no tree loaded.
bool load(const char *dtb_path);

// The same for a blob already read (`size` bytes, copied): empty when it is loaded,
// otherwise libfdt's reason, with no tree loaded.
std::string load_blob(const void *bytes, size_t size);

// Drops the loaded tree.  Node and property pointers into it are then void, and
// references still held on its nodes are forgotten.
void unload();

// Node references taken on the loaded tree and not yet dropped (below 0 when more
// were dropped than taken).
long live_references();

// The full path of a node of the loaded tree ("/soc/cfg@1000/options@1"); empty for
// none or a node of no loaded tree.
std::string path_of(const device_node *node);

} // namespace host_dt
