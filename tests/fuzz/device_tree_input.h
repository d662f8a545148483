// SPDX-License-Identifier: GPL-2.0-only
// The device-tree part of a fuzz input, and the blob it stands for.
//
// The part is text, one property of the "options" node per line:
//   NAME=VALUE   a string property: VALUE and a terminating NUL
//   NAME:VALUE   a property of exactly VALUE's bytes, with no NUL added
//   NAME         a property without value
// whichever of '=' and ':' comes first separating name and value.  A shape byte in
// front of the lines says which nodes the tree has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_support {

enum tree_shape : uint8_t {
    shape_incompatible = 1,    // "/ax-scfg" has another compatible string
    shape_no_options = 2,      // "/ax-scfg" has no "options" node
    shape_no_store_node = 4,   // the root has no "/ax-scfg" node
    shape_compatible_list = 8, // the compatible string stands second in a list
};

struct dt_property {
    std::string name;
    std::string value; // every byte of the property's value
};

struct dt_input {
    uint8_t shape = 0;
    std::vector<dt_property> options;
};

dt_input parse_dt_input(const std::string &text);

// The flattened blob of the tree: a root, "ax-scfg" with its compatible property,
// and "options" under it with the properties in input order.
std::vector<char> build_dtb(const dt_input &input);

// Whether the module finds the "options" node of this tree and applies it: the
// node is found by its "name" property where it has one (as the kernel's look-up
// by name does), so a fuzzed "name" property can hide it.
bool options_apply(const dt_input &input);

} // namespace fuzz_support
