// SPDX-License-Identifier: GPL-2.0-only
#include "tool/lint/value_review.h"

#include <algorithm>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "tool/text/item_words.h"
#include "core/seam/kernel_api.h"
#include "tool/text/voice.h"
#include "tool/text/trimming.h"
#include "vuzarad/scfg.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string &text)
{
    return trimmed_by(text, is_blank);
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

bool is_number_type(const cfg_item &item)
{
    return item.parser == parse_char || item.parser == parse_int ||
           item.parser == parse_char_array || item.parser == parse_int_array;
}

bool is_array_type(const cfg_item &item)
{
    return item.parser == parse_char_array || item.parser == parse_int_array;
}

uint32_t element_capacity(const cfg_item &item)
{
    return item.parser == parse_int_array ? item.length / 4 : item.length;
}

// The bytes the parser gives the item, formatted back by the item's formatter.
std::string stored_text(const cfg_item &item, const std::string &value)
{
    uint8_t scratch[scfg_scratch_size];
    const cfg_item *found = nullptr;
    const voice::muted quiet;
    const std::string key = std::to_string(scfg_item_id(&item));
    if (scfg_parse_value(key.c_str(), value.c_str(), &found, scratch) != SCFG_OK)
        return {};
    const cfg_item stored{item.name, scratch, item.parser, item.length};
    char text[scfg_scratch_size];
    return cfg_item_sprintf(text, sizeof(text), &stored) ? text : "";
}

// The number as the parser reads one, when its digits start with a 0 and are
// therefore octal: "010" and "+010", not "0", "0x10" or "10".
bool reads_as_octal(const std::string &number)
{
    const std::string digits = number.empty() || number[0] != '+' ? number : number.substr(1);
    return digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9';
}

std::string plural(size_t count, const std::string &word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The blanks and tabs of the text, in words: "the blanks and the tab".
std::string white_space_words(const std::string &text)
{
    const auto blanks = std::count(text.begin(), text.end(), ' ');
    const auto tabs = std::count(text.begin(), text.end(), '\t');
    std::string words;
    if (blanks)
        words = blanks == 1 ? "the blank" : "the blanks";
    if (tabs)
        words += (words.empty() ? "" : " and ") + std::string(tabs == 1 ? "the tab" : "the tabs");
    return words;
}

bool has_brace_outside_quotes(const std::string &text)
{
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '{' || c == '}'))
            return true;
    }
    return false;
}

// Whether the text holds one blank or tab, not more.
bool one_white_space(const std::string &text)
{
    return std::count(text.begin(), text.end(), ' ') + std::count(text.begin(), text.end(), '\t') ==
           1;
}

} // namespace

std::vector<std::string> value_changes(const cfg_item &item, const value_said &said)
{
    std::vector<std::string> changes;
    // A secret's value, and every part of it, is named but never shown.
    const bool secret = scfg_item_is_secret(&item);
    const auto shown = [secret](const std::string &text) {
        return secret ? std::string("<hidden>") : text;
    };
    const std::string stored = shown(stored_text(item, said.value));
    const std::string who = said.reader;
    const std::string stores = ": " + who + " stores ";

    if (item.parser == parse_string) {
        // Without double quotes, the grammar's compaction is the only change the text
        // can have undergone before the parser.
        if (said.from_file && said.text.find('"') == std::string::npos && said.value != said.text)
            changes.push_back(white_space_words(said.text) + " outside double quotes " +
                              (one_white_space(said.text) ? "is" : "are") + " removed" + stores +
                              "\"" + stored + "\"; put the text between double quotes to keep " +
                              (one_white_space(said.text) ? "it" : "them"));
        // Braces mean nothing to a STRING: they stay in the text, open or closed.
        if (said.from_file && has_brace_outside_quotes(said.text))
            changes.push_back(std::string("a STRING keeps its braces") +
                              (said.value.find('{') != std::string::npos &&
                                       said.value.find('}') == std::string::npos
                                   ? " (and this '{' is not closed)"
                                   : "") +
                              stores + "\"" + stored + "\"");
        if (said.value.size() > item.length)
            changes.push_back("the text is " + plural(said.value.size(), "character") + ", but " +
                              item.name + " holds " + std::to_string(item.length) + stores + "\"" +
                              stored + "\"");
        return changes;
    }

    if (item.parser == scfg_parse_mac) {
        // The parser reads six groups; whatever follows them is not looked at.
        const size_t read = stored.size();
        if (said.value.size() > read)
            changes.push_back("only six groups are read, and \"" + shown(said.value.substr(read)) +
                              "\" is ignored" + stores + stored);
        return changes;
    }

    if (!is_number_type(item))
        return changes;

    // The grammar's compaction joins the digits on both sides of a blank inside a
    // number; the braces and double quotes of a file line go before that.
    std::string bare = said.text;
    bare.erase(std::remove_if(bare.begin(), bare.end(),
                              [](char c) { return c == '{' || c == '}' || c == '"'; }),
               bare.end());
    const std::vector<std::string> said_pieces = split(bare, ',');
    const std::vector<std::string> pieces = split(said.value, ',');
    if (said.from_file)
        for (const std::string &piece : said_pieces) {
            const std::string number = trimmed(piece);
            if (std::any_of(number.begin(), number.end(), is_blank))
                changes.push_back(white_space_words(number) + " inside \"" + shown(number) + "\" " +
                                  (one_white_space(number) ? "is" : "are") + " removed: " + who +
                                  " reads one number, " + [&] {
                                      std::string joined = shown(number);
                                      joined.erase(
                                          std::remove_if(joined.begin(), joined.end(), is_blank),
                                          joined.end());
                                      return joined;
                                  }());
        }

    const uint32_t capacity = is_array_type(item) ? element_capacity(item) : 1;
    for (size_t i = 0; i < pieces.size() && i < capacity; ++i) {
        const std::string number = trimmed(pieces[i]);
        if (!reads_as_octal(number))
            continue;
        // The parsers' own conversion, base 0 as theirs, against the decimal reading
        // of the same digits: "07" is 7 either way, "010" is 8 and not 10.
        // The decimal reading is the digits themselves, which need not fit in 32 bits:
        // "020000000000" is 2147483648 in octal and twenty thousand million in decimal.
        const size_t significant = number.find_first_not_of("+0");
        unsigned int octal = 0;
        if (significant == std::string::npos || kstrtouint(number.c_str(), 0, &octal) != 0)
            continue;
        const std::string decimal = number.substr(significant);
        if (decimal == std::to_string(octal))
            continue;
        changes.push_back(
            "\"" + shown(number) + "\" starts with 0, so " + who + " reads it as octal" +
            (is_array_type(item) ? " (element " + std::to_string(i + 1) + ")" : std::string()) +
            ": it stores " + shown(std::to_string(octal)) + ", not " + shown(decimal));
    }
    if (is_array_type(item) && pieces.size() > capacity)
        changes.push_back(plural(pieces.size(), "element") + " for " + item.name +
                          ", which holds " + std::to_string(capacity) + ": " + who +
                          " ignores the last " + std::to_string(pieces.size() - capacity) +
                          " and stores " + stored);
    return changes;
}

std::string octal_digit_note(const cfg_item &item, const std::string &value)
{
    if (!is_number_type(item) || scfg_item_is_secret(&item))
        return {};
    // One piece at a time, without splitting the whole text: a refused value may
    // be any size.
    for (size_t start = 0; start <= value.size();) {
        size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string number = trimmed(value.substr(start, std::min<size_t>(end - start, 64)));
        if (reads_as_octal(number) && number.find_first_of("89") != std::string::npos)
            return "; \"" + number +
                   "\" starts with 0, which makes it octal, and 8 and 9 are no octal digits";
        start = end + 1;
    }
    return {};
}

std::string value_refusal(const cfg_item &item, const std::string &value)
{
    return std::string(item.name) + " takes " + value_forms(item) + octal_digit_note(item, value);
}
