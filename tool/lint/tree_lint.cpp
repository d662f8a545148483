// SPDX-License-Identifier: GPL-2.0-only
// The device tree's overrides, property by property, as start-up takes them.
#include <algorithm>
#include <cstring>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "tool/text/item_words.h"
#include "tool/lint/lint.h"
#include "core/seam/device_node_ref.h"
#include "host/device_tree.h"
#include "core/seam/kernel_api.h"
#include "core/registry/cfg_item.h"
#include "tool/lint/value_review.h"
#include "tool/text/voice.h"
#include "vuzarad/scfg.h"

namespace {

// A double quote inside the text is not escaped, so the result is for messages and not for parsing
// back.
std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// Judges one property in the order length, termination, item name, value, and returns at the first
// of these that rules it out. Each property other than "name" adds to exactly one of applied,
// refused and skipped, while it may leave no report or several. Values that are refused and names
// that match no item both carry startup_action::skips, so only the counters tell them apart.
void review_property(const property *prop, uint32_t place, tree_review &review)
{
    const std::string name = scfg_of_property_name(prop);
    const int length = scfg_of_property_length(prop);
    const auto *bytes = static_cast<const char *>(scfg_of_property_value(prop));
    // The node's own name, which every node has; start-up passes it by.
    if (name == "name")
        return;
    std::vector<lint_report> &reports = review.reports;
    // One byte has no room for both a character and its NUL, so two is the least that can carry a
    // value.
    if (length < 2) {
        reports.push_back(
            {place,
             std::string(length == 0 ? "has no value" : "holds the empty text") +
                 ": start-up skips it",
             false, startup_action::skips});
        ++review.skipped;
        return;
    }
    // The search is bounded by the property's length because the bytes need not be terminated. A
    // cell such as <0x01020304> holds four bytes and no NUL, and building a string from it
    // unbounded would read past its end.
    const void *nul = std::memchr(bytes, '\0', static_cast<size_t>(length));
    if (!nul) {
        reports.push_back({place,
                           "is no NUL-terminated string (" + std::to_string(length) +
                               " bytes without a NUL): start-up refuses it",
                           false, startup_action::skips});
        ++review.refused;
        return;
    }
    const std::string text(bytes, static_cast<const char *>(nul));
    // Looked up before the parse because the next report may quote the text, and a secret item's
    // value must not appear in it.
    const cfg_item *secret = lookup_config_item_by_id(name.c_str());
    const bool hidden = secret && scfg_item_is_secret(secret);
    // The added one is the NUL itself. The list "a", "b" is 4 bytes with a text of 1, and 2 < 4
    // reports it; plain "a" is 2 bytes and passes. The review goes on afterwards, since the first
    // string is still parsed.
    if (static_cast<int>(text.size()) + 1 < length)
        reports.push_back(
            {place, "is not one string: of its " + std::to_string(length) +
                        " bytes, a NUL ends the first " + std::to_string(text.size()) +
                        " (a number cell, or a list of strings): start-up reads only " +
                        (hidden ? std::string("the first") : quoted(text))});

    uint8_t scratch[scfg_scratch_size];
    const cfg_item *item = nullptr;
    uint32_t status;
    {
        // The inner block ends the muting right after the trial parse. Only the status and the
        // item are used from that parse, and the bytes in scratch are dropped.
        const voice::muted quiet;
        status = scfg_parse_value(name.c_str(), text.c_str(), &item, scratch);
    }
    if (status == SCFG_ERROR) {
        std::string message = "no such item " + quoted(name);
        if (const std::vector<std::string> near = similar_item_names(name); !near.empty())
            message += " (did you mean " + key_like(name, near.front()) + "?)";
        reports.push_back({place, message + ": start-up skips it", false, startup_action::skips});
        ++review.skipped;
        return;
    }
    if (status != SCFG_OK) {
        // This relies on the lookup finding an item whenever the parse ended in something other
        // than SCFG_ERROR, as named is dereferenced below.
        const cfg_item *named = lookup_config_item_by_id(name.c_str());
        const std::string shown = scfg_item_is_secret(named) ? "of the secret item" : quoted(text);
        reports.push_back({place, "value " + shown + " refused by the " +
                                      lookup_parser_name(named->parser) + " item " + named->name +
                                      ": start-up skips it; " +
                                      (scfg_item_is_secret(named)
                                           ? std::string(named->name) + " takes " +
                                                 value_forms(*named)
                                           : value_refusal(*named, text)) +
                                      ", and a property's text is taken as it stands, without "
                                      "braces or quotes",
                           false, startup_action::skips});
        ++review.refused;
        return;
    }
    // The property's name is the item's unless it names it by id or with the prefix.
    const std::string which = name == item->name ? "" : std::string(item->name) + ": ";
    // Text and value are the same here because no file grammar has touched the property. With
    // from_file false, the checks for removed blanks and for braces are passed over.
    for (const std::string &change : value_changes(*item, {text, text, false}))
        reports.push_back({place, which + change});
    ++review.applied;
    // Keyed by id, so that two properties naming the same item in different ways still meet in the
    // map.
    const uint32_t id = scfg_item_id(item);
    if (const auto earlier = review.override.find(id); earlier != review.override.end())
        for (size_t i = 0; i < review.names.size(); ++i)
            if (review.names[i] == earlier->second)
                reports.push_back({static_cast<uint32_t>(i + 1), std::string(item->name) +
                                                                     " is set again by property " +
                                                                     name + ", which wins"});
    // Reached only for a value that parsed, so a later property that is refused leaves the earlier
    // one standing.
    review.override[id] = name;
}

} // namespace

tree_review review_device_tree()
{
    tree_review review;
    device_node_ref root(of_find_node_opts_by_path("/ax-scfg", nullptr));
    if (!root.get()) {
        std::string words = "no \"/ax-scfg\" node: start-up takes no overrides from it";
        // A null start searches the whole tree, which tells a misplaced node (a refusal) from an
        // absent one (a warning).
        device_node_ref elsewhere(of_find_node_by_name(nullptr, "ax-scfg"));
        // A board without the node is a board without overrides; a node in the
        // wrong place is overrides that never apply.
        if (elsewhere.get())
            review.refusals.push_back(words + " (a node named ax-scfg stands at " +
                                      host_dt::path_of(elsewhere.get()) +
                                      "; only the one at the root counts)");
        else
            review.warnings.push_back(words);
        return review;
    }
    // The match gives a positive score, so zero means no match.
    if (of_device_is_compatible(root.get(), "velmora,ax-scfg") <= 0) {
        review.refusals.push_back("the \"/ax-scfg\" node is not compatible with "
                                  "\"velmora,ax-scfg\": start-up takes no overrides from it");
        return review;
    }
    // Taken now because root gives up its node on the next line.
    const std::string root_path = host_dt::path_of(root.get());
    // of_find_node_by_name drops the reference on the node it starts from, so root must release
    // it; keeping it as well would drop it twice.
    device_node_ref options(of_find_node_by_name(root.release(), "options"));
    if (!options.get()) {
        review.refusals.push_back("no \"options\" node under \"/ax-scfg\": start-up takes no "
                                  "overrides from it");
        return review;
    }
    // The search from "/ax-scfg" on also finds a later node so named when the node
    // has no such child: start-up takes it, though it is most likely a mistake.
    const std::string options_path = host_dt::path_of(options.get());
    // Cutting at the last slash leaves the parent: "/ax-scfg/options" gives "/ax-scfg" and passes,
    // while "/soc/options" gives "/soc" and is warned about. The overrides are still reviewed.
    if (options_path.substr(0, options_path.rfind('/')) != root_path)
        review.warnings.push_back("the overrides come from " + options_path +
                                  ", which is not a child of \"/ax-scfg\"");
    uint32_t place = 0;
    for (const property *prop = scfg_of_first_property(options.get()); prop;
         prop = scfg_of_next_property(prop)) {
        // Every property is recorded, even "name" and those skipped, so that names[i] stays the
        // property at place i + 1. The search for an earlier setter depends on this.
        review.names.push_back(scfg_of_property_name(prop));
        review_property(prop, ++place, review);
    }
    // A property at place 5 that sets the item of place 2 again appends a report for place 2 late,
    // so the list needs sorting. A stable sort keeps the reports of one property in the order they
    // were found.
    std::stable_sort(review.reports.begin(), review.reports.end(),
                     [](const lint_report &a, const lint_report &b) { return a.line < b.line; });
    return review;
}
