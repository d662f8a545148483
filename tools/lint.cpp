/*
 * Predicts line by line what loading a configuration file would do, without storing a value. Each
 * line is parsed from a copy by the store's own grammar; a pair then goes through key resolution
 * and the item's parser, with the result left in a scratch buffer. The first line the grammar
 * refuses changes how the rest are judged: later ones are only reported as never applied. Items
 * set more than once are known only at the end, so those reports are added last and the whole list
 * is sorted.
 */
#include "lint.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "access/update.h"
#include "codec/codec.h"
#include "file/line_grammar.h"
#include "platform/host/log_sink.h"
#include "registry/cfg_item.h"
#include "vuzarad/scfg.h"

namespace {

// The grammar's own warning for a line it refuses ("format error", ...), taken from
// the log records of that one call.
std::string refusal_reason(const std::vector<host_log::record> &records)
{
    // The first record with any text wins, without its trailing line feed; the fixed wording below
    // serves when no record has text.
    for (const host_log::record &r : records) {
        std::string text = r.text;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!text.empty())
            return text;
    }
    return "refused by the line grammar";
}

// Parses a copy of the line, so that the text itself stays as the file holds it.
int parse_copy(const char *line, std::string &copy, cfg_pair *pair, std::string *reason)
{
    // The caller owns the copy and reuses it for each line, so what the pair refers to in it lasts
    // until the next call.
    copy.assign(line);
    // Recording is on only around the one grammar call, and older records are cleared first, so
    // that the reason found belongs to this line.
    host_log::set_record(true);
    host_log::clear();
    const int result = parse_cfg_line(copy.data(), pair);
    const std::vector<host_log::record> records = host_log::take();
    host_log::set_record(false);
    if (result < 0)
        *reason = refusal_reason(records);
    return result;
}

std::string quoted(const char *text)
{
    return std::string("\"") + text + "\"";
}

} // namespace

std::vector<lint_report> lint_configuration(char *text, uint32_t size)
{
    // Which of the bytes that end lines were line feeds: editors number lines by them.
    std::vector<bool> line_feed(size);
    // This must be done before the splitting starts, because splitting overwrites the bytes that
    // end lines.
    for (uint32_t i = 0; i < size; ++i)
        line_feed[i] = text[i] == '\n';

    std::vector<lint_report> reports;
    std::map<uint32_t, std::vector<uint32_t>> set_on; // item id: the lines that set it
    // Line numbers start at 1, so 0 stands for a load that has not stopped.
    uint32_t stopped_at = 0;                          // the line that stops the load
    uint32_t line_number = 1;
    std::string copy;
    cfg_lines lines(text, size);
    while (const char *line = lines.next()) {
        const uint32_t at = line_number;
        // The index of the byte that ended the line. In "a\nb\n" the first line starts at 0 with
        // length 1, so it ends at index 1, a line feed, and the next line is number 2. A last line
        // without an ending gives an index equal to size, hence the bound check.
        const uint32_t ends_at = static_cast<uint32_t>(line - text + std::strlen(line));
        if (ends_at < size && line_feed[ends_at])
            ++line_number;

        cfg_pair pair{};
        std::string reason;
        const int result = parse_copy(line, copy, &pair, &reason);
        // This comes before the check for a stopped load, so lines that hold nothing to apply are
        // not reported as never reached.
        if (result == cfg_line_nothing)
            continue;
        if (stopped_at) {
            reports.push_back({at, "never applied: start-up stops loading the file at line " +
                                       std::to_string(stopped_at)});
            continue;
        }
        if (result != cfg_line_pair) {
            stopped_at = at;
            reports.push_back({at, reason + ": start-up stops loading the file here, and no "
                                            "later line is applied"});
            continue;
        }

        uint8_t scratch[scfg_scratch_size];
        const cfg_item *item = nullptr;
        // SCFG_ERROR here means that the key names no item; other failures mean that the item was
        // found and its parser refused the value.
        const uint32_t status = scfg_parse_value(pair.name, pair.value, &item, scratch);
        if (status == SCFG_ERROR) {
            reports.push_back(
                {at, "no such item " + quoted(pair.name) + ": start-up skips this line"});
            continue;
        }
        if (status != SCFG_OK) {
            // The key is known to resolve here, since the unknown case has already been left, so
            // the result is used without a null check.
            const cfg_item *named = lookup_config_item_by_id(pair.name);
            reports.push_back({at, "value " + quoted(pair.value) + " refused by the " +
                                       lookup_parser_name(named->parser) + " item " + named->name +
                                       ": start-up skips this line"});
            continue;
        }
        const std::string written_name = std::string(scfg_id_prefix) + item->name;
        // For an item named MAC_ADDRESS only CFG_ID_MAC_ADDRESS passes without a report. A line
        // with another form of the key still sets the item, so it is counted below as well.
        if (written_name != pair.name)
            reports.push_back({at, "names " + std::string(item->name) + " as " + quoted(pair.name) +
                                       ", not " + written_name +
                                       ": a write will not find this line"});
        set_on[scfg_item_id(item)].push_back(at);
    }

    for (const auto &[id, lines] : set_on)
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            reports.push_back({lines[i], std::string(ax_cfg_id[id].name) +
                                             " is set again at line " +
                                             std::to_string(lines.back()) + ", which wins"});
    // The loop above appends by item id, so sorting restores line order. Being stable, it keeps a
    // line's naming report ahead of its report about being set again.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const lint_report &a, const lint_report &b) { return a.line < b.line; });
    return reports;
}
