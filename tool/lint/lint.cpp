// SPDX-License-Identifier: GPL-2.0-only
#include "tool/lint/lint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "core/access/update.h"
#include "core/codec/codec.h"
#include "tool/lint/config_file.h"
#include "tool/lint/line_checks.h"
#include "core/file/line_grammar.h"
#include "core/file/load_file.h"
#include "tool/text/item_words.h"
#include "host/log_sink.h"
#include "core/seam/kernel_api.h"
#include "core/registry/cfg_item.h"
#include "tool/lint/value_review.h"
#include "tool/text/voice.h"
#include "tool/text/trimming.h"
#include "vuzarad/scfg.h"

namespace {

// The store's messages of one call: printed with -v when start-up would make the
// same call (the lint then logs as start-up logs), never otherwise.
class call_log {
public:
    // Old records are cleared before recording starts, so first_message() can only find messages
    // of the call made while this object lives. Recording is one global switch that the destructor
    // turns off, so two of these must not overlap.
    explicit call_log(bool echoed)
    {
        if (!echoed || !voice::verbose())
            quiet_.emplace();
        host_log::clear();
        host_log::set_record(true);
    }
    call_log(const call_log &) = delete;
    call_log &operator=(const call_log &) = delete;
    ~call_log() { host_log::set_record(false); }

    // The first message's text, without its line feed.
    std::string first_message()
    {
        // A record that is empty once its line feed is gone is passed over, so the result is empty
        // only when no message had any text.
        for (const host_log::record &r : host_log::take()) {
            std::string text = r.text;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            if (!text.empty())
                return text;
        }
        return {};
    }

private:
    std::optional<voice::muted> quiet_;
};

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// The cast matters where char is signed: the byte 0xa0 would then be negative and never equal
// 0xa0.
bool is_line_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
           static_cast<unsigned char>(c) == 0xa0;
}

std::string trimmed(const std::string &text)
{
    return trimmed_by(text, is_line_space);
}

std::string upper(std::string text)
{
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The line as the grammar reads it: up to the comment that '#' or '[' starts.
std::string statement_part(const std::string &line)
{
    return line.substr(0, line.find_first_of("#["));
}

// The first word of the statement: the type word as the engineer wrote it.
std::string type_word(const std::string &line)
{
    // The word ends at white space, '=' or ';', so "AB=1;" gives "AB" and a statement that begins
    // with '=' gives an empty word, which refusal_words() reports separately.
    const std::string statement = trimmed(statement_part(line));
    size_t end = 0;
    while (end < statement.size() && !is_line_space(statement[end]) && statement[end] != '=' &&
           statement[end] != ';')
        ++end;
    return statement.substr(0, end);
}

// The keyword the grammar takes for the statement: the first row of parse_pairs
// that begins it.
const parse_pair *keyword_of(const std::string &line)
{
    const std::string statement = trimmed(statement_part(line));
    // A plain prefix test in table order: nothing has to separate the keyword from what follows,
    // and where one keyword begins another the earlier row is taken. A result therefore does not
    // prove that the type word was written correctly; unknown_item() compares the two for that
    // reason.
    for (const parse_pair &row : parse_pairs)
        if (statement.rfind(row.keyword, 0) == 0)
            return &row;
    return nullptr;
}

// The suggestion is made only when the word differs from a keyword in nothing but letter case; the
// list of types is given in every case.
std::string type_word_words(const std::string &word)
{
    std::string words = "the types are " + type_keywords();
    for (const parse_pair &row : parse_pairs)
        if (upper(word) == row.keyword)
            return "did you mean " + std::string(row.keyword) + "? " + words;
    return words;
}

// What is missing in a line the grammar refused: the grammar's own warning, then
// the part of the statement that is at fault.
std::string refusal_words(const std::string &warning, const std::string &line, bool ends_at_nul)
{
    // The comparison depends on the exact text of the grammar's message. Were that text changed,
    // an unknown type would fall through to the checks below and be explained as a punctuation
    // fault.
    if (warning == "Unknown cfg type" && type_word(line).empty())
        return warning + " (no type word begins the statement; " + type_word_words("") + ")";
    if (warning == "Unknown cfg type")
        return warning + " " + quoted(type_word(line)) + " (" + type_word_words(type_word(line)) +
               ")";
    const std::string statement = statement_part(line);
    const size_t semicolon = statement.find(';');
    // From here on the cause is found by elimination, and the order counts: the '=' is looked for
    // only before a known ';', the quotes are counted only behind a known '=', and the braces are
    // blamed when nothing else was found.
    if (semicolon == std::string::npos) {
        const size_t comment = statement.size();
        // In "AB x=1 # note;" the only ';' lies behind the '#', so the comment mark is named as
        // the cause instead of a missing ';'.
        if (comment < line.size() && line.find(';', comment) != std::string::npos)
            return warning + " ('" + line.substr(comment, 1) +
                   "' starts a comment before the ';' that would end the statement)";
        return warning + (ends_at_nul ? " (a NUL byte ends the line before its ';')"
                                      : " (no ';' ends the statement)");
    }
    const std::string body = statement.substr(0, semicolon);
    const size_t equals = body.find('=');
    if (equals == std::string::npos)
        return warning + " (no '=' between the name and the value)";
    const std::string value = body.substr(equals + 1);
    // Quotes come in pairs, so an odd count means that one is left open.
    if (std::count(value.begin(), value.end(), '"') % 2 != 0)
        return warning + " (a double quote is not closed before the ';')";
    return warning + " (a '{' is not closed before the ';', or a '}' comes before its '{')";
}

// One walk over a configuration text: each line as start-up takes it, and what
// the lint finds beyond that.
class configuration_reviewer {
public:
    // Keeps the pointer without copying the text, which must outlive the reviewer.
    configuration_reviewer(const char *text, uint32_t size) : text_(text), size_(size) {}

    // Moves the result out at the end, so it can be called once per object.
    file_review review()
    {
        review_.binary = looks_binary(text_, size_);
        uint32_t line_number = 1;
        bool after_comment_nul = false;
        cfg_line_spans lines(text_, size_);
        for (cfg_line_span line{}; lines.next(&line);) {
            const uint32_t at = line_number;
            // Editors count line feeds; a NUL held by the file ends a line for
            // start-up only.
            const bool ends_inside = line.start + line.length < text_ + size_;
            const bool ends_at_nul = ends_inside && line.start[line.length] == '\0';
            if (ends_inside && line.start[line.length] == '\n')
                ++line_number;
            controls_.scan(line.start, line.length, at);
            std::string original(line.start, line.length);
            const bool has_comment = original.find_first_of("#[") != std::string::npos;
            review_line({std::move(original), at, ends_at_nul, after_comment_nul,
                         line.start == text_});
            // Set after the review, so it describes the piece just before the next one. A line
            // feed, or a NUL outside a comment, resets it.
            after_comment_nul = ends_at_nul && has_comment;
        }
        finish();
        return std::move(review_);
    }

private:
    struct line_seen {
        std::string original; // the line's own text; the grammar works on a copy
        uint32_t at;
        bool ends_at_nul;
        bool after_comment_nul; // a NUL in a comment ended the line before, in this editor line
        bool first;
    };

    // Lines are numbered from 1, so 0 can stand for "nothing has stopped the load yet".
    bool reached() const { return review_.stopped_at == 0; }

    // A report on a line: start-up applies it, or skips it when it is a refusal,
    // unless the load stopped before it.
    void report(uint32_t at, std::string message, bool refusal = false)
    {
        const startup_action action = !reached() ? startup_action::never_reaches
                                      : refusal  ? startup_action::skips
                                                 : startup_action::applies;
        report_as(at, std::move(message), action, refusal);
    }

    void report_as(uint32_t at, std::string message, startup_action action, bool refusal)
    {
        review_.reports.push_back({at, std::move(message), false, action});
        if (refusal)
            review_.refusals.push_back(review_.reports.back());
    }

    void review_line(const line_seen &line)
    {
        // The pair filled in below points into copy_, so copy_ must stay unchanged until
        // statement() has returned. It is a member, not a local of the parsing block, and
        // line.original keeps the text for quoting.
        copy_ = line.original;
        cfg_pair pair{};
        int result;
        std::string warning;
        {
            // Start-up would parse this line too if the lines before it were mended,
            // and the lint always has: its warning shows with -v.
            call_log log(true);
            result = parse_cfg_line(copy_.data(), &pair);
            if (result == cfg_line_error)
                warning = log.first_message();
        }
        // Such lines are not counted, not even behind the line that stopped the load.
        if (result == cfg_line_nothing)
            return;
        if (!reached()) {
            report(line.at, "never applied: start-up stops loading the file at line " +
                                std::to_string(review_.stopped_at));
            ++review_.skipped;
        }
        // The fallback words serve when the grammar refused the line without leaving a message.
        if (result != cfg_line_pair)
            refused_line(line, warning.empty() ? "format error" : warning);
        else
            statement(line, pair);
    }

    // A line the grammar refuses: the first one stops the load.
    void refused_line(const line_seen &line, const std::string &warning)
    {
        std::string why;
        if (line.first && begins_with_byte_order_mark(line.original))
            why = warning + " (the file begins with a UTF-8 byte-order mark, EF BB BF, which "
                            "start-up reads as the start of a statement: save the file without it)";
        else if (line.after_comment_nul)
            why = warning + " (a NUL byte in the comment before ends that line for start-up, "
                            "which reads the text behind the NUL, " +
                  quoted(trimmed(line.original)) + ", as a statement of its own)";
        else
            why = refusal_words(warning, line.original, line.ends_at_nul);
        if (reached()) {
            review_.stopped_at = line.at;
            review_.stop_reason = why;
            ++review_.refused;
            report_as(line.at,
                      why + ": start-up stops loading the file here, and no later line is "
                            "applied",
                      startup_action::stops, true);
        } else
            report(line.at, why + ": start-up would stop loading the file here too");
    }

    void statement(const line_seen &line, const cfg_pair &pair)
    {
        const std::string name = pair.name;
        const std::string value = pair.value;
        // The value's text as the line shows it: from behind the '=' that the grammar
        // split at, to the ';' that ends the statement.
        const size_t value_at = static_cast<size_t>(pair.value - copy_.data());
        const size_t semicolon = line.original.find(';', value_at);
        const std::string said = trimmed(line.original.substr(value_at, semicolon - value_at));

        uint8_t scratch[scfg_scratch_size];
        const cfg_item *item = nullptr;
        uint32_t status;
        {
            call_log log(reached());
            status = scfg_parse_value(name.c_str(), value.c_str(), &item, scratch);
        }
        if (status == SCFG_ERROR)
            unknown_item(line, name);
        else if (status == SCFG_NO_MEMORY)
            report(line.at, "no memory to convert the value: the line is not checked");
        else if (status != SCFG_OK)
            refused_value(line, name, value);
        else
            applied_line(line, value, said, *item);
        if (const std::optional<std::string> after = text_after_statement(line.original))
            report(line.at, *after);
    }

    std::string skips() const
    {
        return reached() ? ": start-up skips this line" : ": start-up would skip this line";
    }

    void unknown_item(const line_seen &line, const std::string &name)
    {
        const parse_pair *keyword = keyword_of(line.original);
        const std::string word = type_word(line.original);
        std::string message = "no such item " + quoted(name);
        // keyword_of() accepts a keyword with more letters attached, so a word that differs from
        // it means that the type word was misspelt and its tail went into the name. Similar item
        // names are looked for only when the type word is not at fault.
        if (keyword && word != keyword->keyword)
            message += " (the type word " + quoted(word) + " is no type: start-up reads " +
                       keyword->keyword + " and takes the rest as the name; " +
                       type_word_words(word) + ")";
        else if (const std::vector<std::string> near = similar_item_names(name); !near.empty())
            message += " (did you mean " + key_like(name, near.front()) + "?)";
        // Behind the stopping line this is a report but no refusal, and the counter stays as it
        // is, because the line was already counted as skipped.
        report(line.at, message + skips(), reached());
        if (reached())
            ++review_.skipped;
    }

    void refused_value(const line_seen &line, const std::string &name, const std::string &value)
    {
        // statement() sends names that match no item to unknown_item(), so the result is used
        // without a null test.
        const cfg_item *named = lookup_config_item_by_id(name.c_str());
        // A secret's value is named, never shown.
        const std::string shown = scfg_item_is_secret(named) ? "of the secret item" : quoted(value);
        // For a secret item the accepted forms are listed, since value_refusal() is handed the
        // value itself.
        report(line.at,
               "value " + shown + " refused by the " + lookup_parser_name(named->parser) +
                   " item " + named->name + skips() + "; " +
                   (scfg_item_is_secret(named) ? std::string(named->name) + " takes " +
                                                     value_forms(*named)
                                               : value_refusal(*named, value)),
               reached());
        if (reached())
            ++review_.refused;
    }

    void applied_line(const line_seen &line, const std::string &value,
                      const std::string &said, const cfg_item &item)
    {
        const parse_pair *keyword = keyword_of(line.original);
        if (keyword && keyword->parser != item.parser)
            report(line.at, "the line says " + std::string(keyword->keyword) + ", but " +
                                item.name + " is " + lookup_parser_name(item.parser) +
                                ": start-up parses the value as " +
                                lookup_parser_name(item.parser));
        for (const std::string &change : value_changes(item, {said, value, true}))
            report(line.at, std::string(item.name) + ": " + change);
        if (reached()) {
            ++review_.applied;
            set_on_[scfg_item_id(&item)].push_back(line.at);
            review_.last_line[scfg_item_id(&item)] = line.at;
        }
    }

    void finish()
    {
        for (const auto &[id, lines] : set_on_)
            for (size_t i = 0; i + 1 < lines.size(); ++i)
                report_as(lines[i],
                          std::string(ax_cfg_id[id].name) + " is set again at line " +
                              std::to_string(lines.back()) + ", which wins",
                          startup_action::applies, false);
        // Said apart from the lines: whatever the bytes, every line is still linted.
        if (const std::string controls = controls_.words(); !controls.empty())
            review_.reports.push_back({0, controls, true});
        std::stable_sort(review_.reports.begin(), review_.reports.end(),
                         [](const lint_report &a, const lint_report &b) { return a.line < b.line; });
    }

    const char *text_;
    uint32_t size_;
    file_review review_;
    std::string copy_;
    std::map<uint32_t, std::vector<uint32_t>> set_on_; // item id: the applied lines that set it
    control_byte_finder controls_;
};

} // namespace

const char *severity_word(startup_action action)
{
    return action == startup_action::applies ? "warning" : "error";
}

const char *startup_word(startup_action action)
{
    switch (action) {
    case startup_action::applies:
        return "applies";
    case startup_action::skips:
        return "skips";
    case startup_action::stops:
        return "stops";
    case startup_action::never_reaches:
        return "never-reaches";
    case startup_action::takes_nothing:
        return "takes-nothing";
    }
    return "applies";
}

file_review review_configuration(const char *text, uint32_t size)
{
    return configuration_reviewer(text, size).review();
}

std::optional<file_review> review_file(const std::string &path)
{
    const voice::muted quiet;
    loaded_file file;
    if (load_file(path.c_str(), &file) < 0)
        return std::nullopt;
    return review_configuration(file.text.get(), file.size);
}
