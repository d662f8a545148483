// SPDX-License-Identifier: GPL-2.0-only
// The host's device tree over a blob made by dtc: look-ups and property lists as
// the kernel's OF layer gives them, with counted references.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/device_tree.h"
#include "core/seam/kernel_api.h"

namespace {

// Checks the host's device tree on blobs kept under VUZARAD_FIXTURES. Most of the checks share a
// fixture that loads one tree, lets the test look nodes up by path or name, and expects a zero
// reference count at the end. Nodes are compared by address, and property lists are copied into
// prop_view values to be compared whole. Loading and unloading are tested without the fixture,
// because those tests replace or drop the tree themselves.
std::string fixture(const char *name)
{
    return std::string(VUZARAD_FIXTURES) + "/" + name + ".dtb";
}

// One property copied out of the tree, so that a whole list can be compared in a single check.
struct prop_view {
    std::string name;
    int length;
    std::string value;
    bool operator==(const prop_view &) const = default;
};

// Printed by gtest when lists differ; PrintToString escapes the NULs that a plain << would write
// raw.
std::ostream &operator<<(std::ostream &out, const prop_view &p)
{
    return out << p.name << "/" << p.length << "/" << testing::PrintToString(p.value);
}

std::vector<prop_view> properties_of(const device_node *node)
{
    std::vector<prop_view> list;
    for (const property *p = scfg_of_first_property(node); p; p = scfg_of_next_property(p)) {
        const int length = scfg_of_property_length(p);
        // Copied by length, not up to a NUL: the value of "cells" starts with three NULs and would
        // come out empty as a C string.
        list.push_back({scfg_of_property_name(p), length,
                        std::string(static_cast<const char *>(scfg_of_property_value(p)),
                                    static_cast<size_t>(length))});
    }
    return list;
}

class HostDeviceTree : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without a tree.
    void SetUp() override { ASSERT_TRUE(host_dt::load(fixture("host_dt_tree").c_str())); }
    void TearDown() override
    {
        // Has to come before unload, which sets the count to zero whatever is still held.
        EXPECT_EQ(host_dt::live_references(), 0);
        host_dt::unload();
    }

    // The node at `path`, its reference dropped again: only its identity is wanted.
    static const device_node *at(const char *path)
    {
        device_node *node = of_find_node_opts_by_path(path, nullptr);
        // Runs for a missing path too, so a null node must be accepted. Tests go on using the
        // pointer afterwards, relying on nodes living as long as the loaded tree.
        scfg_of_node_put(node);
        return node;
    }
};

TEST_F(HostDeviceTree, PathsMatchWholeNamesWithTheirUnitAddresses)
{
    EXPECT_NE(at("/"), nullptr);
    EXPECT_NE(at("/soc/cfg@1000"), nullptr);
    EXPECT_NE(at("/soc/cfg@1000/options@1"), nullptr);
    EXPECT_EQ(at("/soc/cfg@1000/options@1"), at("/soc/cfg@1000/options@1"));
    for (const char *missing :
         {"/soc/cfg", "/soc/cfg@100", "/SOC", "/soc/", "//soc", "/nope", "soc", ""})
        EXPECT_EQ(at(missing), nullptr) << missing;

    // An alias, and options after ':' that end the path.
    EXPECT_EQ(at("cfg"), at("/soc/cfg@1000"));
    // The alias replaces only the first part of the path; the rest is followed from the node it
    // names.
    EXPECT_EQ(at("cfg/options@1"), at("/soc/cfg@1000/options@1"));
    EXPECT_EQ(at("broken"), nullptr);
    // Starts non-null so that both outcomes show: the text after ':' here, and null from the next
    // look-up, whose path has no ':'.
    const char *opts = "unset";
    device_node *node = of_find_node_opts_by_path("/soc/cfg@1000:baud", &opts);
    EXPECT_EQ(node, at("/soc/cfg@1000"));
    EXPECT_STREQ(opts, "baud");
    scfg_of_node_put(node);
    node = of_find_node_opts_by_path("/soc", &opts);
    EXPECT_EQ(opts, nullptr);
    scfg_of_node_put(node);
}

TEST_F(HostDeviceTree, CompatibleScoresFavourEarlierStrings)
{
    const device_node *cfg = at("/soc/cfg@1000");
    const int first = of_device_is_compatible(cfg, "vendor,first");
    const int second = of_device_is_compatible(cfg, "velmora,ax-scfg"); // any case
    const int third = of_device_is_compatible(cfg, "velmora,third");
    // Only the best score is fixed; the later ones are checked by their order and by staying above
    // zero, which means no match.
    EXPECT_EQ(first, INT_MAX / 2);
    EXPECT_GT(first, second);
    EXPECT_GT(second, third);
    EXPECT_GT(third, 0);
    // A prefix, a longer name and an empty text: a match has to cover a whole string of the list.
    for (const char *other : {"velmora", "velmora,ax-scfg2", ""})
        EXPECT_EQ(of_device_is_compatible(cfg, other), 0) << other;
    EXPECT_EQ(of_device_is_compatible(at("/soc"), "velmora,ax-scfg"), 0); // no property
    EXPECT_EQ(of_device_is_compatible(at("/soc/plain"), "velmora"), 0);   // no NUL in it
    EXPECT_EQ(of_device_is_compatible(nullptr, "velmora,ax-scfg"), 0);
}

TEST_F(HostDeviceTree, NameSearchWalksTheFollowingNodesAndDropsItsStart)
{
    // From /soc/cfg@1000: its child options@1, then /soc/bus/Options (no child of
    // the start, and named in another case), then the top-level /options.
    device_node *node = of_find_node_opts_by_path("/soc/cfg@1000", nullptr);
    ASSERT_EQ(host_dt::live_references(), 1);
    const char *expected[] = {"/soc/cfg@1000/options@1", "/soc/bus/Options", "/options"};
    for (const char *path : expected) {
        // The search takes over the reference of its start, so a put in this loop would drop it
        // twice.
        node = of_find_node_by_name(node, "options");
        ASSERT_EQ(node, at(path)) << path;
        EXPECT_EQ(host_dt::live_references(), 1); // the start dropped, the find taken
    }
    // Finding nothing still drops the start, which brings the count to zero.
    EXPECT_EQ(of_find_node_by_name(node, "options"), nullptr);
    EXPECT_EQ(host_dt::live_references(), 0);

    // From none: the whole tree, the root first.
    node = of_find_node_by_name(nullptr, "options");
    EXPECT_EQ(node, at("/soc/cfg@1000/options@1"));
    scfg_of_node_put(node);
    node = of_find_node_by_name(nullptr, "");
    EXPECT_EQ(node, at("/"));
    scfg_of_node_put(node);
    // Names are compared without the unit address, so a search that includes it finds nothing.
    EXPECT_EQ(of_find_node_by_name(nullptr, "options@1"), nullptr);
    scfg_of_node_put(nullptr);
}

TEST_F(HostDeviceTree, PropertiesInBlobOrderThenTheNodeName)
{
    using props = std::vector<prop_view>;
    // The lengths are spelt out because a plain literal would end at its first NUL. The last entry
    // is the node's name without "@1": seven letters and a NUL make 8.
    EXPECT_EQ(properties_of(at("/soc/cfg@1000/options@1")),
              (props{{"b-prop", 2, std::string("2\0", 2)},
                     {"a-prop", 2, std::string("1\0", 2)},
                     {"cells", 8, std::string("\0\0\0\1\0\0\0\2", 8)},
                     {"empty", 0, ""},
                     {"name", 8, std::string("options\0", 8)}}));
    EXPECT_EQ(properties_of(at("/soc")), (props{{"name", 4, std::string("soc\0", 4)}}));
    EXPECT_EQ(properties_of(at("/")).back(), (prop_view{"name", 1, std::string("\0", 1)}));
    EXPECT_EQ(scfg_of_first_property(nullptr), nullptr);
}

TEST(HostDeviceTreeLoad, WithoutAValidBlobThereIsNoTree)
{
    const std::string garbage =
        (std::filesystem::temp_directory_path() / "vuzarad-not-a-dtb").string();
    std::ofstream(garbage, std::ios::binary) << std::string(64, '\xd0');
    for (const std::string &path : {garbage, fixture("none"), std::string()}) {
        // A good tree is loaded in each round, so the null look-ups below show that a refused load
        // also removes the tree before it.
        ASSERT_TRUE(host_dt::load(fixture("host_dt_tree").c_str()));
        EXPECT_FALSE(host_dt::load(path.c_str())) << path;
        EXPECT_EQ(of_find_node_opts_by_path("/", nullptr), nullptr);
        EXPECT_EQ(of_find_node_by_name(nullptr, "options"), nullptr);
        EXPECT_EQ(host_dt::live_references(), 0);
    }
    std::filesystem::remove(garbage);

    // A truncated blob is refused too.
    std::ifstream in(fixture("host_dt_tree"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header is intact but states eight bytes more than the file now holds.
    std::ofstream(garbage, std::ios::binary) << blob.substr(0, blob.size() - 8);
    EXPECT_FALSE(host_dt::load(garbage.c_str()));
    std::filesystem::remove(garbage);
    host_dt::unload();
}

TEST(HostDeviceTreeLoad, UnloadForgetsHeldReferences)
{
    ASSERT_TRUE(host_dt::load(fixture("host_dt_tree").c_str()));
    EXPECT_NE(of_find_node_opts_by_path("/soc", nullptr), nullptr);
    EXPECT_EQ(host_dt::live_references(), 1);
    host_dt::unload();
    EXPECT_EQ(host_dt::live_references(), 0);
}

} // namespace
