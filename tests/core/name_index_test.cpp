// SPDX-License-Identifier: GPL-2.0-only
// Key resolution through the name index and the short-number path gives, for every
// key, what the plain algorithm gives: kstrtouint base 10 for numbers, then the
// "CFG_ID_" prefix dropped once, then a binary search of the sorted table with
// compare_by_name.  That algorithm, written out here, is the reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seam/kernel_api.h"
#include "core/registry/cfg_item.h"

namespace {

const cfg_item *reference_lookup(const std::string &key)
{
    unsigned int id;
    if (kstrtouint(key.c_str(), 10, &id) == 0)
        return id < scfg_item_count ? &ax_cfg_id[id] : nullptr;
    const char *name = key.c_str();
    if (key.compare(0, scfg_id_prefix_length, scfg_id_prefix) == 0)
        name += scfg_id_prefix_length;
    return static_cast<const cfg_item *>(
        bsearch(name, ax_cfg_id, scfg_item_count, sizeof(cfg_item), compare_by_name));
}

std::string shown(const std::string &key)
{
    return testing::PrintToString(key);
}

// The keys, each as given and with the prefix.  Gives how many the reference found.
size_t expect_same_as_reference(const std::vector<std::string> &keys)
{
    size_t found = 0;
    for (const std::string &key : keys) {
        for (const std::string &form : {key, scfg_id_prefix + key}) {
            const cfg_item *expected = reference_lookup(form);
            EXPECT_EQ(lookup_config_item_by_id(form.c_str()), expected) << shown(form);
            found += expected != nullptr;
        }
    }
    return found;
}

TEST(NameIndex, EveryNameAndPrefixedNameFindsItsRecord)
{
    for (const cfg_item &item : ax_cfg_id) {
        const std::string name = item.name;
        ASSERT_EQ(reference_lookup(name), &item) << name;
        ASSERT_EQ(lookup_config_item_by_id(name.c_str()), &item) << name;
        ASSERT_EQ(lookup_config_item_by_id((scfg_id_prefix + name).c_str()), &item) << name;
    }
}

// Around every name: each byte changed in several ways (which also makes other
// catalogue names, as "NE_MAC_ADDR7" gives "NE_MAC_ADDR6"), a byte more or less at
// either end, another case, a doubled, partial or changed prefix, blanks and line
// feeds.
TEST(NameIndex, NearMissesOfEveryNameAsTheReference)
{
    std::vector<std::string> keys;
    for (const cfg_item &item : ax_cfg_id) {
        const std::string name = item.name;
        for (size_t i = 0; i < name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            for (unsigned char to :
                 {static_cast<unsigned char>(c + 1), static_cast<unsigned char>(c ^ 0x20),
                  static_cast<unsigned char>(c | 0x80), (unsigned char)'_'}) {
                std::string changed = name;
                changed[i] = static_cast<char>(to);
                keys.push_back(changed);
            }
            keys.push_back(name.substr(0, i));  // every proper beginning, the empty key too
            keys.push_back(name.substr(i + 1)); // every proper ending
        }
        std::string lower = name;
        for (char &c : lower)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        for (const std::string &s :
             {name + "_", name + "A", name + name, "_" + name, lower, name + " ", " " + name,
              name + "\n", name + "\t", std::string("CFG_ID_") + name, "CFG_ID" + name,
              "CFG_" + name, "cfg_id_" + name, "CFG_ID__" + name})
            keys.push_back(s);
        for (size_t i = 0; i < scfg_id_prefix_length; ++i) {
            std::string prefix = scfg_id_prefix;
            ++prefix[i];
            keys.push_back(prefix + name);
        }
    }
    // Changed bytes that make another name, and the "CFG_ID_" forms, are found.
    EXPECT_GT(expect_same_as_reference(keys), 2 * scfg_item_count);
}

TEST(NameIndex, KeysOfNoNameAsTheReference)
{
    const std::string longest = "L2TE_SRC0_PRI_THRSH_PROFILE_CoS0_THH";
    const size_t found = expect_same_as_reference({
        "",
        "C",
        "CFG_ID",
        "CFG_ID_",
        "CFG_ID_CFG_ID_",
        "ABC",
        "AAAA",
        "ZZZZ",
        "~~~~",
        "\x7f\x7f\x7f\x7f",
        "\xff\xff\xff\xff",
        "\x80\x80\x80\x80\x80",
        std::string(40, 'A'),
        std::string(41, 'A'),
        std::string(47, 'A'),
        std::string(4096, 'Z'),
        longest + std::string(4096, '_'),
        std::string(4096, ' ') + "API_VERSION",
    });
    EXPECT_EQ(found, 0u);
}

// Numbers: the short path takes one to three digits, kstrtouint every other form.
// Every key of up to five characters from digits, the characters either side of the
// digits, signs, a blank, a line feed, the 'x' of "0x" and a byte above 0x7f; and
// every key of one to four digits, leading zeros included.
TEST(NumberedKeys, EveryShortKeyAsKstrtouint)
{
    const std::string alphabet = std::string("059/:+- \nx") + '\x80';
    std::vector<std::string> keys = {""};
    for (size_t begin = 0, length = 0; length < 5; ++length) {
        const size_t end = keys.size();
        for (size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                keys.push_back(keys[i] + c);
        begin = end;
    }
    for (int n = 0; n < 10000; ++n)
        for (size_t width = std::to_string(n).size(); width <= 4; ++width) {
            std::string digits = std::to_string(n);
            keys.push_back(std::string(width - digits.size(), '0') + digits);
        }
    for (const std::string &key : keys)
        ASSERT_EQ(lookup_config_item_by_id(key.c_str()), reference_lookup(key)) << shown(key);
}

TEST(NumberedKeys, LongFormsAndOverflowAsKstrtouint)
{
    struct number_case {
        std::string key;
        int id; // -1: no item
    } cases[] = {
        {"580", 580},
        {"581", -1},
        {"999", -1},
        {"1000", -1},
        {"0580", 580},
        {std::string(20, '0') + "580", 580},
        {std::string(20, '0') + "581", -1},
        {"+580", 580},
        {"+0", 0},
        {"580\n", 580},
        {"000\n", 0},
        {"++5", -1},
        {"+-5", -1},
        {"0x10", -1},
        {"0X10", -1},
        {"4294967295", -1},
        {"4294967295\n", -1},
        {"4294967296", -1},
        {"99999999999999999999", -1},
        {"+4294967296", -1},
        {"00004294967295", -1},
        {"5\n\n", -1},
        {"12\r", -1},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(shown(c.key));
        const cfg_item *expected = c.id < 0 ? nullptr : &ax_cfg_id[c.id];
        EXPECT_EQ(reference_lookup(c.key), expected);
        EXPECT_EQ(lookup_config_item_by_id(c.key.c_str()), expected);
    }
}

} // namespace
