// SPDX-License-Identifier: GPL-2.0-only
#include "tool/input/set_pairs.h"

#include "core/codec/codec.h"
#include "core/file/line_grammar.h"
#include "tool/input/bounded_read.h"
#include "tool/text/quoted_value.h"
#include "tool/text/voice.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

size_t skip_blanks(const std::string &text, size_t at)
{
    while (at < text.size() && is_blank(text[at]))
        ++at;
    return at;
}

// Whether the line is a configuration-file statement: its first word is a type
// keyword ("STRING CFG_ID_X = ...;"), which no item is named.
bool is_file_statement(const std::string &line)
{
    const size_t end = line.find_first_of(" \t");
    const std::string word = line.substr(0, end);
    for (const parse_pair &row : parse_pairs)
        if (word == row.keyword)
            return true;
    return false;
}

// A statement read by the line grammar, as start-up reads it: empty, or why not.
std::string read_statement(const std::string &line, const std::string &where,
                           std::vector<set_pair> &pairs)
{
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    std::vector<char> checked = copy;
    cfg_pair pair{};
    const char *why = nullptr;
    if (split_cfg_line(checked.data(), &pair, &why) == cfg_line_error)
        return where + "start-up refuses this line (" + (why ? why : "format error") +
               "); nothing was written";
    if (parse_cfg_line(copy.data(), &pair) != cfg_line_pair)
        return {};
    pairs.push_back({pair.name, pair.value, where, true});
    return {};
}

// "KEY=VALUE", "KEY = VALUE" or "KEY VALUE": the key ends at the first blank or
// '='; blanks and one '=' after it part it from the value.
bool split_pair(const std::string &line, const std::string &where, std::vector<set_pair> &pairs)
{
    const size_t key_end = line.find_first_of(" \t=");
    if (key_end == std::string::npos || key_end == 0)
        return false;
    size_t at = skip_blanks(line, key_end);
    if (at < line.size() && line[at] == '=')
        at = skip_blanks(line, at + 1);
    else if (at == key_end)
        return false;
    pairs.push_back({line.substr(0, key_end), line.substr(at), where, false});
    return true;
}

} // namespace

std::string read_set_words(const std::vector<std::string> &words, std::vector<set_pair> &pairs)
{
    for (size_t i = 0; i < words.size();) {
        const std::string &word = words[i];
        const size_t equals = word.find('=');
        if (equals != std::string::npos && equals > 0 &&
            lookup_config_item_by_id(word.substr(0, equals).c_str())) {
            pairs.push_back({word.substr(0, equals), word.substr(equals + 1), "", false});
            ++i;
            continue;
        }
        if (i + 1 >= words.size())
            return "the last KEY has no VALUE: set takes KEY VALUE or KEY=VALUE (vuzarad unset " +
                   word + " takes its line out of the file)";
        pairs.push_back({word, words[i + 1], "", false});
        i += 2;
    }
    return {};
}

std::string read_batch_file(const std::string &path, std::vector<set_pair> &pairs)
{
    const std::string shown = voice::shown_name(path);
    const input_read file = read_bounded(path);
    if (!file.why.empty())
        return "-s " + shown + ": " + file.why + "; nothing was written";
    std::string bytes = file.bytes;
    if (bytes.rfind("\xef\xbb\xbf", 0) == 0) {
        bytes.erase(0, 3);
        voice::say(shown + ":1: the UTF-8 byte-order mark (EF BB BF) at the start is skipped");
    }
    uint32_t number = 0;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        const std::string where = shown + ":" + std::to_string(++number) + ": ";
        while (!line.empty() && is_blank(line.back()))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line.erase(0, first);
        if (is_file_statement(line)) {
            if (std::string refused = read_statement(line, where, pairs); !refused.empty())
                return refused;
        } else if (!split_pair(line, where, pairs))
            return where + "not KEY=VALUE or KEY VALUE; nothing was written";
    }
    return {};
}

std::string parser_text(const cfg_item &item, const set_pair &pair)
{
    if (pair.final_text)
        return pair.value;
    std::string text = pair.value;
    const auto around = [&text](char open, char close) {
        return text.size() >= 2 && text.front() == open && text.back() == close;
    };
    if (around('"', '"'))
        text = unquoted_value(std::string_view(text).substr(1, text.size() - 2));
    if ((item.parser == parse_char_array || item.parser == parse_int_array) && around('{', '}'))
        text = text.substr(1, text.size() - 2);
    return text;
}
