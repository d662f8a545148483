// SPDX-License-Identifier: GPL-2.0-only
#include "core/file/line_grammar.h"

#include "core/codec/codec.h"
#include "core/registry/text.h"
#include "core/seam/kernel_api.h"
#include "core/seam/kernel_lib.h"

namespace {

// The row of parse_pairs whose keyword begins the statement, in row order, so that
// "CHAR-ARRAY" is tried before "CHAR".  A statement shorter than a keyword is not
// read past its end.
const parse_pair *match_keyword(const char *statement)
{
    for (const parse_pair &row : parse_pairs)
        if (scfg_text::begins_with(statement, row.keyword))
            return &row;
    return nullptr;
}

// Outside quotes these vanish from a value.  Narrower than the line white space:
// vertical tab, form feed and 0xA0 are ordinary value characters.
bool is_value_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum class value_state { normal, quoted, braced };

// A byte of the value as a mark of its runs: a double quote opens or closes a quoted
// run and, outside a STRING's value, a brace a braced one.  True for such a mark,
// which is no part of the value.
bool passes_run_mark(char c, bool string_statement, value_state &state)
{
    if (c == '"') {
        if (state == value_state::normal)
            state = value_state::quoted;
        else if (state == value_state::quoted)
            state = value_state::normal;
        return true;
    }
    if ((c == '{' || c == '}') && !string_statement) {
        if (c == '{' && state == value_state::normal)
            state = value_state::braced;
        else if (c == '}' && state == value_state::braced)
            state = value_state::normal;
        return true;
    }
    return false;
}

// Compacts the value in place; false when a quoted or braced run is left open.
bool normalise_value(char *value, bool string_statement)
{
    value_state state = value_state::normal;
    char *out = value;
    for (const char *in = value; *in; ++in) {
        const char c = *in;
        if (passes_run_mark(c, string_statement, state))
            continue;
        if (is_value_space(c) && state != value_state::quoted)
            continue;
        *out++ = c;
    }
    *out = '\0';
    return state == value_state::normal;
}

// The grammar's warning, or, for a caller that decides itself whether to print
// it, the warning's text in *why.
int format_error(const char *message, const char **why)
{
    if (why)
        *why = message;
    else
        scfg_log(SCFG_LOG_WARNING, "%s\n", message);
    return cfg_line_error;
}

// The end of the keyword that begins the statement, as match_keyword finds it, or
// none.
const char *keyword_end(const char *statement, const parse_pair **type)
{
    for (const parse_pair &row : parse_pairs) {
        const char *at = statement;
        const char *keyword = row.keyword;
        while (*keyword && *at == *keyword) {
            ++at;
            ++keyword;
        }
        if (!*keyword) {
            *type = &row;
            return at;
        }
    }
    return nullptr;
}

// skip_spaces, the blanks that pad the file's columns eight and four at a time,
// never past `end`; a letter, as a keyword or a name starts, at once.
const char *skip_padding(const char *text, const char *end)
{
    if (text < end && *text >= 'A' && *text <= 'Z')
        return text;
    while (end - text >= 8 && memcmp(text, "        ", 8) == 0)
        text += 8;
    if (end - text >= 4 && memcmp(text, "    ", 4) == 0)
        text += 4;
    return skip_spaces(text);
}

// In the module's Thumb-2 build on an ARM kernel, a call to a global function of
// this file would be a BL that the kernel's module loader cannot resolve
// (kernel/Kbuild): the file's own callers reach the body by its internal name.
[[gnu::noinline]] int split_line(char *line, cfg_pair *pair, const char **why)
{
    if (char *comment = strpbrk(line, "[#"))
        *comment = '\0';

    char *statement = skip_spaces(line);
    if (*statement == '\0')
        return cfg_line_nothing;

    char *end = strchr(statement, ';');
    if (!end)
        return format_error("format error", why);
    *end = '\0';

    const parse_pair *type = match_keyword(statement);
    if (!type)
        return format_error("Unknown cfg type", why);

    char *name = skip_spaces(statement + strlen(type->keyword));
    char *equals = strchr(name, '=');
    if (!equals)
        return format_error("format error", why);
    *equals = '\0';

    char *value = equals + 1;
    if (!normalise_value(value, type->parser == parse_string))
        return format_error("format error", why);

    pair->name = name;
    pair->value = value;
    return cfg_line_pair;
}

} // namespace

int split_cfg_line(char *line, cfg_pair *pair, const char **why)
{
    return split_line(line, pair, why);
}

namespace {

constexpr char rare_bytes[cfg_line_glancer::rare_count] = {'#', '[', '"', '{', '}'};
enum : uint32_t {
    rare_hash = 1u << 0,
    rare_bracket = 1u << 1,
    rare_quote = 1u << 2,
    rare_open = 1u << 3,
    rare_close = 1u << 4,
};

// Which rare bytes stand between `from` and `before` (a bit each, in the order of
// rare_bytes), each byte's place looked for again, up to `end`, only once `from` has
// passed where it stood.
uint32_t rare_between(const char **next, const char *from, const char *before, const char *end)
{
    uint32_t found = 0;
    for (uint32_t which = 0; which < cfg_line_glancer::rare_count; ++which) {
        if (!next[which] || next[which] < from) {
            const auto *const at = static_cast<const char *>(
                memchr(from, rare_bytes[which], static_cast<size_t>(end - from)));
            next[which] = at ? at : end;
        }
        found |= static_cast<uint32_t>(next[which] < before) << which;
    }
    return found;
}

// Whether an '=' stands between name and semicolon, looked for from the ';', where
// the value is short.
bool holds_equals(const char *name, const char *semicolon)
{
    for (const char *at = semicolon; at > name;)
        if (*--at == '=')
            return true;
    return false;
}

// The glance at one line of a text that ends at `text_end`, with the places of the
// rare bytes in `next`.
cfg_line_glance glance(const cfg_line_span &line, const char *text_end, const char **next)
{
    constexpr cfg_line_glance parse{cfg_line_glance::parse, nullptr};
    const char *const end = line.start + line.length;
    // The bytes behind a line are a line feed or a NUL, and the text's own NUL
    // ends them all: white space looked at past the end only says the line is blank.
    const char *const statement = skip_padding(line.start, end);
    if (statement >= end || *statement == '[' || *statement == '#')
        return {cfg_line_glance::nothing, nullptr};
    // A keyword holds none of the bytes that end a statement or start a comment.
    const parse_pair *type = nullptr;
    const char *const after_keyword = keyword_end(statement, &type);
    if (!after_keyword)
        return parse;
    const char *const name = skip_padding(after_keyword, end);
    if (name >= end)
        return parse;
    // The statement's ';' with no comment before it, then the first '=' before that
    // (the keyword and the white space before the name hold none of them).
    const auto length = static_cast<size_t>(end - name);
    const auto *const semicolon = static_cast<const char *>(memchr(name, ';', length));
    if (!semicolon)
        return parse;
    const uint32_t rare = rare_between(next, name, semicolon, text_end);
    if (rare & (rare_hash | rare_bracket))
        return parse;
    const cfg_line_glance pair{cfg_line_glance::pair, name};
    // No quote between the name and the ';': the braces alone decide whether the
    // value is balanced, and without them only the '=' is to be seen.
    if (!(rare & rare_quote)) {
        if (!(rare & (rare_open | rare_close)))
            return holds_equals(name, semicolon) ? pair : parse;
        const auto *const equals =
            static_cast<const char *>(memchr(name, '=', static_cast<size_t>(semicolon - name)));
        if (!equals)
            return parse;
        // A brace opens a braced run that a later one closes: the last brace of the
        // value is a closing one, or there is none.
        if (type->parser != parse_string)
            for (const char *at = semicolon; --at > equals;)
                if (*at == '{' || *at == '}')
                    return *at == '}' ? pair : parse;
        return pair;
    }
    const auto before = static_cast<size_t>(semicolon - name);
    const auto *const equals = static_cast<const char *>(memchr(name, '=', before));
    if (!equals)
        return parse;
    // The value, as normalise_value walks it.
    const bool string_statement = type->parser == parse_string;
    value_state state = value_state::normal;
    for (const char *at = equals + 1; at < semicolon; ++at)
        (void)passes_run_mark(*at, string_statement, state);
    return state == value_state::normal ? pair : parse;
}

} // namespace

cfg_line_glance cfg_line_glancer::at(const cfg_line_span &line)
{
    return glance(line, end_, next_);
}

int parse_cfg_line(char *line, cfg_pair *pair)
{
    const int result = split_line(line, pair, nullptr);
    if (result == cfg_line_pair)
        pair->name = strim(pair->name);
    return result;
}
