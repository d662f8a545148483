// SPDX-License-Identifier: GPL-2.0-only
// check FILE...: what start-up would make of configuration files (and, with --dtb,
// of the device tree's overrides), line by line.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/file/load_file.h"
#include "core/registry/cfg_item.h"
#include "tool/command.h"
#include "tool/input/bounded_read.h"
#include "tool/lint/lint.h"
#include "tool/text/json.h"
#include "tool/text/terminal_text.h"
#include "tool/text/voice.h"

namespace {

// One report of check, on a file's line, a property of the device tree, or a file
// or tree as a whole.
struct finding {
    std::string file; // as the user named it
    uint32_t line = 0; // 0: the file or the tree as a whole
    std::string property; // for the device tree's reports
    lint_report report;
};

// FILE:LINE: error: message, FILE: warning: message, DTB: property NAME: error: ...
void print_finding(const finding &found)
{
    std::string where = voice::shown_name(found.file);
    if (!found.property.empty())
        where += ": property " + terminal_safe(found.property);
    else if (found.line != 0)
        where += ":" + std::to_string(found.line);
    std::printf("%s: %s: %s\n", where.c_str(), severity_word(found.report.startup),
                terminal_safe(found.report.message).c_str());
}

// One JSON object of {file, line, property, severity, startup, message}: line and
// property null where they do not apply; `first` says whether one came before it
// in the array.
void print_finding_json(const finding &found, bool first)
{
    const std::string line =
        found.line == 0 || !found.property.empty() ? "null" : std::to_string(found.line);
    std::printf("%s\n  {\"file\": %s, \"line\": %s, \"property\": %s, \"severity\": "
                "\"%s\", \"startup\": \"%s\", \"message\": %s}",
                first ? "" : ",", json_string(found.file).c_str(), line.c_str(),
                found.property.empty() ? "null" : json_string(found.property).c_str(),
                severity_word(found.report.startup), startup_word(found.report.startup),
                json_string(found.report.message).c_str());
}

// Where the findings go as they are made, so that a file of hundreds of thousands of
// reports is never held twice: printed at once, in the human form or as JSON.
class finding_printer {
public:
    explicit finding_printer(bool json) : json_(json)
    {
        if (json_)
            std::printf("[");
    }
    finding_printer(const finding_printer &) = delete;
    finding_printer &operator=(const finding_printer &) = delete;
    ~finding_printer()
    {
        if (json_)
            std::printf("%s]\n", count_ ? "\n" : "");
    }
    void operator()(const finding &found)
    {
        if (json_)
            print_finding_json(found, count_ == 0);
        else
            print_finding(found);
        ++count_;
    }

private:
    bool json_;
    size_t count_ = 0;
};

// A secret that the file's mode lets others read: its value is as good as public.
void report_readable_secrets(const input_read &file, file_review &review)
{
    // The read bits of group and others, in octal: 0640 & 0044 is 0040 and is reported, 0600 &
    // 0044 is 0 and passes.
    constexpr unsigned others_read = 0044;
    if (file.kind != input_kind::regular || (file.mode & others_read) == 0)
        return;
    // read_bounded masks the mode with 07777, so four octal digits and the closing zero byte fit
    // with room to spare.
    char mode[16];
    std::snprintf(mode, sizeof(mode), "%04o", file.mode);
    for (const auto &[id, line] : review.last_line)
        if (scfg_item_is_secret(&ax_cfg_id[id]))
            review.reports.push_back(
                {line, std::string(ax_cfg_id[id].name) +
                           " is a secret, and the file's mode (" + mode +
                           ") lets others read it: chmod go-r the file"});
}

// The device tree's own reports: whether start-up takes anything from it, and each
// property's.
void print_tree(const tree_review &tree, finding_printer &print)
{
    const std::string &dtb = settings.dtb;
    for (const std::string &warning : tree.warnings)
        print({dtb, 0, "", {0, warning, true, startup_action::applies}});
    for (const std::string &refusal : tree.refusals)
        print({dtb, 0, "", {0, refusal, false, startup_action::takes_nothing}});
    for (const lint_report &report : tree.reports)
        print({dtb, report.line, tree.names[report.line - 1], report});
}

// One file's reports (and, with `tree_reports`, the device tree's) printed; whether
// the file (and the tree) would apply completely and unchanged.
bool check_one(const std::string &path, bool tree_reports, finding_printer &print)
{
    const input_read file = read_bounded(path);
    if (!file.why.empty()) {
        // With -v the log shows what start-up's own reading of the file says, where
        // that reading cannot block or read past the bound.
        const bool safe_to_open = file.kind == input_kind::missing ||
                                  (file.why.rfind("not a regular file", 0) != 0 &&
                                   file.why.rfind("larger than", 0) != 0);
        if (voice::verbose() && safe_to_open) {
            loaded_file ignored;
            (void)load_file(path.c_str(), &ignored);
        }
        print({path, 0, "",
               {0, "not loaded (" + file.why + "): start-up would apply nothing from it", false,
                startup_action::takes_nothing}});
        return false;
    }
    file_review review =
        review_configuration(file.bytes.data(), static_cast<uint32_t>(file.bytes.size()));
    report_readable_secrets(file, review);
    if (file.kind == input_kind::stream && file.bytes.empty())
        review.reports.push_back(
            {0, "holds no bytes: the stream ended at once (a FIFO that no one writes?)", true});
    tree_review tree;
    if (!settings.dtb.empty()) {
        tree = review_device_tree();
        for (const auto &[id, property] : tree.override)
            if (const auto line = review.last_line.find(id); line != review.last_line.end())
                review.reports.push_back({line->second, std::string(ax_cfg_id[id].name) +
                                                            ": the device tree's property " +
                                                            property +
                                                            " overrides this line at start-up"});
    }
    std::stable_sort(review.reports.begin(), review.reports.end(),
                     [](const lint_report &a, const lint_report &b) { return a.line < b.line; });
    bool clean = std::all_of(review.reports.begin(), review.reports.end(),
                             [](const lint_report &r) { return r.warning; });
    for (lint_report &report : review.reports)
        print({path, report.line, "", std::move(report)});
    if (!settings.dtb.empty()) {
        clean = clean && tree.reports.empty() && tree.refusals.empty();
        if (tree_reports)
            print_tree(tree, print);
    }
    return clean;
}

struct check_args {
    std::vector<std::string> paths;
    bool json = false;
};

// Every file in turn; the device tree's own reports once, after the first.
int run_check(const check_args &args)
{
    int code = exit_ok;
    finding_printer print(args.json);
    for (size_t i = 0; i < args.paths.size(); ++i)
        if (!check_one(args.paths[i], i == 0, print))
            code = exit_failed;
    return code;
}

} // namespace

command_parts check_command(CLI::App &app)
{
    auto args = std::make_shared<check_args>();
    app.add_option("FILE", args->paths, "the configuration files to lint; - for standard input")
        ->required();
    app.add_flag("--json", args->json,
                 "one JSON array for scripts: an object for each report, with file, line "
                 "(null for the file as a whole), property (the device tree's, else null), "
                 "severity (error: start-up does not apply it; warning: it applies it), "
                 "startup (applies, skips, stops, never-reaches or takes-nothing) and message");
    return {"Lints each FILE with the store's own grammar, key resolution, parsers and "
        "formatters, applying nothing. Prints FILE:LINE: error: message for every line that "
        "start-up does not apply, FILE:LINE: warning: message for every line that it applies "
        "otherwise than it says or that is questionable; that is, for every line that start-up "
        "would refuse (naming the missing ';' or '=', the wrong type word and the valid ones, "
        "a byte-order mark), skip with a report (no such item, a refused value) or never reach "
        "(such a line is linted on its own too); for every value that start-up would store "
        "differently from what the line says (blanks or tabs removed outside double quotes, a "
        "text or array cut to the item's length, MAC groups ignored, a leading 0 read as "
        "octal, braces kept in a STRING); for text or a second statement after the ';', which "
        "start-up ignores; for a type word that is not the item's; for every line whose item "
        "a later line sets again (the last one wins); and for a secret item in a file that "
        "others can read. Control bytes in the file are reported apart (which, and "
        "where), and every line is still linted. A secret's value is never shown. FILE may be "
        "a pipe or - for standard input (read to its end, at most 16 MiB). With --dtb it "
        "lints the device tree's overrides the same way (DTB: property NAME: error: message), "
        "warns when the tree has no node named ax-scfg, refuses a tree whose store node gives "
        "start-up nothing (not at \"/ax-scfg\", not compatible, no \"options\" node), and "
        "reports the file lines that a property overrides. Exit status 0 only when every file (and the "
        "overrides) would apply completely and unchanged.",
            "vuzarad --dtb board.dtb check board.txt", [args] { return run_check(*args); }};
}
