// SPDX-License-Identifier: GPL-2.0-only
// The two tables that carry all dispatch by value type.
#include <utility>

#include "core/codec/codec.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"
#include "core/registry/catalogue.h"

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

// No keyword is hidden behind an earlier one that it extends.
constexpr bool every_keyword_reachable()
{
    for (uint32_t i = 0; i < scfg_type_count; ++i)
        for (uint32_t j = i + 1; j < scfg_type_count; ++j)
            if (scfg_text::begins_with(parse_pairs[j].keyword, parse_pairs[i].keyword))
                return false;
    return true;
}

static_assert(every_keyword_reachable(), "a longer keyword stands before its prefix");

// Function addresses compare in a constant expression only where null-pointer checks
// may be dropped, which the kernel's -fno-delete-null-pointer-checks and
// -fsanitize=null forbid.  As template arguments they compare by identity, which the
// compiler always knows.
template <auto F> struct function_tag {
};
template <typename A, typename B> constexpr bool same_tag = false;
template <typename A> constexpr bool same_tag<A, A> = true;
template <auto A, auto B> constexpr bool same_function = same_tag<function_tag<A>, function_tag<B>>;

// How many rows of each table hold the parser P.
template <cfg_parser P, size_t... I> constexpr uint32_t keyword_rows(std::index_sequence<I...>)
{
    return (0u + ... + (same_function<P, parse_pairs[I].parser> ? 1u : 0u));
}
template <cfg_parser P, size_t... I> constexpr uint32_t formatter_rows(std::index_sequence<I...>)
{
    return (0u + ... + (same_function<P, show_pairs[I].parser> ? 1u : 0u));
}

// Each table holds the parsers of the catalogue's six value types once each, the
// formatter table a formatter for each: every type the grammar reads can be written
// back, and no row of either table is hidden behind another.
template <size_t... I> constexpr bool tables_hold_each_type_once(std::index_sequence<I...> rows)
{
    constexpr cfg_parser none = nullptr;
    constexpr cfg_formatter no_formatter = nullptr;
    using catalogue::parser_of;
    using catalogue::value_type;
    return ((!same_function<parser_of(static_cast<value_type>(I)), none> &&
             keyword_rows<parser_of(static_cast<value_type>(I))>(rows) == 1 &&
             formatter_rows<parser_of(static_cast<value_type>(I))>(rows) == 1 &&
             !same_function<show_pairs[I].formatter, no_formatter>)&&...) &&
           same_function<parser_of(static_cast<value_type>(sizeof...(I))), none>;
}

static_assert(tables_hold_each_type_once(std::make_index_sequence<scfg_type_count>{}),
              "parse_pairs and show_pairs hold the six value types once each");

} // namespace

const char *lookup_parser_name(cfg_parser parser)
{
    for (const parse_pair &row : parse_pairs)
        if (row.parser == parser)
            return row.keyword;
    return nullptr;
}
