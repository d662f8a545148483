// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/item_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <unordered_map>

#include "core/codec/codec.h"

namespace {

// Builds the sentences the tool prints about items: unknown keys, lengths too short, and values
// refused. An unknown key is either reported as an id out of range or compared with the
// catalogue's names to suggest near ones. Name comparisons are made in upper case, while
// suggestions keep the catalogue's spelling. The wording for a value's form is chosen by the
// item's parser function, which serves as its type.
std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool all_digits(const std::string &text)
{
    // Empty text is not a number, so an empty key is reported as a name.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

size_t longest_name()
{
    size_t longest = 0;
    for (const cfg_item &row : ax_cfg_id)
        longest = std::max(longest, std::strlen(row.name));
    return longest;
}

// Every name in upper case, to the name: a key that differs from a name only in
// case is found in one look-up.
const std::unordered_map<std::string, const char *> &names_by_upper_case()
{
    static const std::unordered_map<std::string, const char *> names = [] {
        std::unordered_map<std::string, const char *> index;
        for (const cfg_item &row : ax_cfg_id)
            index.emplace(upper(row.name), row.name);
        return index;
    }();
    return names;
}

// The slips of the hand between a and b: letters left out, added, changed, or two
// neighbours swapped ("dupm" is one slip from "dump").
size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        before.swap(last);
        last.swap(row);
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
    }
    return row[b.size()];
}

std::string quoted_list(const std::vector<std::string> &names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Two names give "A or B", three give "A, B or C".
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace

// The search below costs the key's length times every name's.  A file or a device
// tree within the tool's bounds can name hundreds of thousands of unknown items, so
// one run of the tool searches for the first few distinct keys only: the later ones
// are named without a guess, and the run's cost stays bounded.
constexpr size_t near_name_searches = 100;

std::vector<std::string> similar_item_names(const std::string &key)
{
    std::string name = upper(key);
    const std::string prefix = scfg_id_prefix;
    if (name.rfind(prefix, 0) == 0)
        name.erase(0, prefix.size());
    // Near enough to be a slip of the hand: a third of the name at most.  The
    // distance is at least the difference in length, so a key longer than every
    // name by more than that is near none, and gets no search (a hostile key can be
    // megabytes long).
    const size_t limit = std::max<size_t>(1, name.size() / 3);
    if (name.empty() || name.size() > longest_name() + limit)
        return {};
    if (const auto same = names_by_upper_case().find(name); same != names_by_upper_case().end())
        return {same->second};

    static std::map<std::string, std::vector<std::string>> searched;
    if (const auto done = searched.find(name); done != searched.end())
        return done->second;
    if (searched.size() >= near_name_searches)
        return {};
    std::vector<std::pair<size_t, std::string>> near;
    for (const auto &[upper_name, row_name] : names_by_upper_case()) {
        const size_t gap = upper_name.size() > name.size() ? upper_name.size() - name.size()
                                                           : name.size() - upper_name.size();
        if (gap > limit)
            continue;
        if (const size_t distance = edit_distance(name, upper_name); distance <= limit)
            near.emplace_back(distance, row_name);
    }
    std::sort(near.begin(), near.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < near.size() && i < 3; ++i)
        names.push_back(near[i].second);
    searched.emplace(name, names);
    return names;
}

std::vector<std::string> similar_words(const std::string &word,
                                       const std::vector<std::string> &words)
{
    const size_t limit = std::max<size_t>(1, word.size() / 3);
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string &candidate : words)
        if (const size_t distance = edit_distance(word, candidate); distance <= limit)
            near.emplace_back(distance, candidate);
    std::sort(near.begin(), near.end());
    std::vector<std::string> names;
    for (const auto &[distance, candidate] : near)
        names.push_back(candidate);
    return names;
}

std::string key_like(const std::string &key, const std::string &name)
{
    // The prefix is added in its own spelling, whatever case the key used.
    return upper(key).rfind(scfg_id_prefix, 0) == 0 ? scfg_id_prefix + name : name;
}

std::string no_item_words(const std::string &key)
{
    // A key made of digits is taken as an id, so no similar names are looked up for it.
    if (all_digits(key))
        return "no item has the id " + key + " (ids run from 0 to " +
               std::to_string(scfg_item_count - 1) + ")";
    std::string words = "no item is named '" + key + "'";
    const std::vector<std::string> names = similar_item_names(key);
    if (!names.empty())
        words += "; did you mean " + quoted_list(names) + "?";
    return words;
}

std::string too_short_words(const cfg_item &item, const std::string &given)
{
    return std::string(item.name) + " is " + std::to_string(item.length) + " byte" +
           (item.length == 1 ? "" : "s") + "; " + given + " is too short";
}

std::string unwritable_text_words(const cfg_item &item)
{
    return std::string(item.name) +
           ": the configuration file cannot hold a text with '\"', '#', '[', ';' or a line "
           "feed; nothing was written";
}

std::string value_forms(const cfg_item &item)
{
    const std::string number = " (decimal, 0x hexadecimal or 0 octal)";
    if (item.parser == parse_char)
        return "a number from 0 to 255" + number;
    if (item.parser == parse_int)
        return "a number from 0 to 4294967295" + number;
    if (item.parser == parse_string)
        return "a text of at most " + std::to_string(item.length) + " characters";
    if (item.parser == scfg_parse_mac)
        return "six pairs of hexadecimal digits joined by ':', as 00:1a:7e:00:00:01";
    if (item.parser == parse_char_array)
        return "up to " + std::to_string(item.length) + " numbers from 0 to 255, separated by ','" +
               number;
    // The length is in bytes and each number takes four, so a 16-byte item holds up to 4.
    if (item.parser == parse_int_array)
        return "up to " + std::to_string(item.length / 4) +
               " numbers from 0 to 4294967295, separated by ','" + number;
    return "no text form";
}

std::string refused_value_words(const cfg_item &item, const std::string &value)
{
    // A secret's value is named, never shown.
    const bool secret = scfg_item_is_secret(&item);
    const std::string shown = secret ? "the value" : "'" + value + "'";
    // A secret such as a password is thought of as a text; it is bytes all the same.
    const std::string text_form = secret && item.parser == parse_char_array
                                      ? "; a text is given as the numbers of its bytes, as "
                                        "0x61,0x62 for the text ab"
                                      : "";
    const std::string type = lookup_parser_name(item.parser);
    const char *article = std::strchr("AEIOU", type.front()) ? "an " : "a ";
    return shown + " is not " + article + type + " value for " + item.name + ": it takes " +
           value_forms(item) + text_form;
}

std::string type_keywords()
{
    std::string text;
    // The separator goes before each keyword but the first, in the order of show_pairs.
    for (const show_pair &row : show_pairs)
        text += (text.empty() ? "" : ", ") + std::string(lookup_parser_name(row.parser));
    return text;
}
