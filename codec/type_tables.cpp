// The two tables that carry all dispatch by value type.
#include "codec/codec.h"
#include "platform/kernel_api.h"
#include "platform/kernel_lib.h"

// The line grammar takes the first row whose keyword opens a line, so a keyword
// that extends a shorter one stands before it.
constexpr parse_pair parse_pairs[scfg_type_count] = {
    {"CHAR-ARRAY", parse_char_array}, {"CHAR", parse_char},
    {"INT-ARRAY", parse_int_array},   {"INT", parse_int},
    {"MAC", scfg_parse_mac},          {"STRING", parse_string},
};

constexpr show_pair show_pairs[scfg_type_count] = {
    {parse_char, scfg_show_char},
    {parse_int, scfg_show_int},
    {parse_string, scfg_show_string},
    {scfg_parse_mac, scfg_show_mac},
    {parse_char_array, scfg_show_char_array},
    {parse_int_array, scfg_show_int_array},
};

namespace {

constexpr bool begins_with(const char *text, const char *prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

// No keyword is hidden behind an earlier one that it extends.
constexpr bool every_keyword_reachable()
{
    for (uint32_t i = 0; i < scfg_type_count; ++i)
        for (uint32_t j = i + 1; j < scfg_type_count; ++j)
            if (begins_with(parse_pairs[j].keyword, parse_pairs[i].keyword))
                return false;
    return true;
}

static_assert(every_keyword_reachable(), "a longer keyword stands before its prefix");

} // namespace

const char *lookup_parser_name(cfg_parser parser)
{
    for (const parse_pair &row : parse_pairs)
        if (row.parser == parser)
            return row.keyword;
    return nullptr;
}
