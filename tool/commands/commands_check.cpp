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
#include "tool/text/terminal_text.h"
#include "tool/text/voice.h"

namespace {

void print_report(const std::string &where, const lint_report &report)
{
    const char *warning = report.warning ? "warning: " : "";
    if (report.line == 0)
        std::printf("%s: %s%s\n", where.c_str(), warning, terminal_safe(report.message).c_str());
    else
        std::printf("%s:%u: %s%s\n", where.c_str(), report.line, warning,
                    terminal_safe(report.message).c_str());
}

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

// Gathers the reports of one file from several sources, sorts them, prints them and turns them
// into an exit code. `tree_reports` decides only whether the device tree's own reports are
// printed; they count towards the code of every file that could be read.
int check_one(const std::string &path, bool tree_reports)
{
    const std::string shown = voice::shown_name(path);
    const input_read file = read_bounded(path);
    if (!file.why.empty()) {
        // With -v the log shows what start-up's own reading of the file says, where
        // that reading cannot block or read past the bound.
        const bool safe_to_open = file.kind == input_kind::missing ||
                                  (file.why.rfind("not a regular file", 0) != 0 &&
                                   file.why.rfind("larger than", 0) != 0);
        // The test above matches the opening words of the reasons that read_bounded writes, so a
        // change of wording there must be made here too. A directory still passes, since its
        // reason is the system's text for EISDIR.
        if (voice::verbose() && safe_to_open)
            (void)load_file(path.c_str(), nullptr);
        std::printf("%s: not loaded (%s): start-up would apply nothing from it\n", shown.c_str(),
                    terminal_safe(file.why).c_str());
        return exit_failed;
    }
    // The cast loses nothing: read_bounded's default bound of 16 MiB is far below what 32 bits
    // hold.
    file_review review =
        review_configuration(file.bytes.data(), static_cast<uint32_t>(file.bytes.size()));
    report_readable_secrets(file, review);
    // An empty regular file gets no such report. This one is a warning, so it leaves the exit
    // status alone.
    if (file.kind == input_kind::stream && file.bytes.empty())
        review.reports.push_back(
            {0, "holds no bytes: the stream ended at once (a FIFO that no one writes?)", true});
    tree_review tree;
    // Done again for each file, because the overrides are matched against that file's own lines.
    // Without --dtb the review stays empty.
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
    for (const lint_report &report : review.reports)
        print_report(shown, report);
    // True for an empty list too, so a file without reports is clean; a single report that is no
    // warning makes it false.
    bool clean = std::all_of(review.reports.begin(), review.reports.end(),
                             [](const lint_report &r) { return r.warning; });
    if (!settings.dtb.empty() && tree_reports) {
        const std::string dtb = voice::shown_name(settings.dtb);
        for (const std::string &warning : tree.warnings)
            std::printf("%s: warning: %s\n", dtb.c_str(), terminal_safe(warning).c_str());
        for (const lint_report &report : tree.reports)
            std::printf("%s: property %s: %s\n", dtb.c_str(),
                        terminal_safe(tree.names[report.line - 1]).c_str(),
                        terminal_safe(report.message).c_str());
    }
    // Tested for every file, even where the reports were not printed again. The tree's warnings do
    // not count.
    if (!settings.dtb.empty())
        clean = clean && tree.reports.empty();
    return clean ? exit_ok : exit_failed;
}

// Every file in turn; the device tree's own reports once, after the first.
int run_check(const std::vector<std::string> &paths)
{
    int code = exit_ok;
    // A failed file does not stop the loop, so the later ones are still reported, and a later
    // success does not clear the failure.
    for (size_t i = 0; i < paths.size(); ++i)
        if (check_one(paths[i], i == 0) != exit_ok)
            code = exit_failed;
    return code;
}

} // namespace

void add_check_command(CLI::App &tool, command_list &commands)
{
    // Shared, since the option writes into this vector and the command reads it after this
    // function has returned; the lambda's copy of the pointer keeps it alive.
    auto paths = std::make_shared<std::vector<std::string>>();
    CLI::App *app = add_command(
        tool, commands, "check",
        "Lints each FILE with the store's own grammar, key resolution, parsers and "
        "formatters, applying nothing. Prints FILE:LINE: message for every line that start-up "
        "would refuse (naming the missing ';' or '=', the wrong type word and the valid ones, "
        "a byte-order mark), skip with a report (no such item, a refused value) or never reach "
        "(such a line is linted on its own too); for every value that start-up would store "
        "differently from what the line says (blanks or tabs removed outside double quotes, a "
        "text or array cut to the item's length, MAC groups ignored, a leading 0 read as "
        "octal, braces kept in a STRING); for text or a second statement after the ';', which "
        "start-up ignores; for a type word that is not the item's; for every line whose item "
        "a later line sets again (the last one wins); for every line that names its item by "
        "bare name or number (a write does not find such a line); and for a secret item in a "
        "file that others can read. Control bytes in the file are reported apart (which, and "
        "where), and every line is still linted. A secret's value is never shown. FILE may be "
        "a pipe or - for standard input (read to its end, at most 16 MiB). With --dtb it "
        "lints the device tree's overrides the same way (DTB: property NAME: message), warns "
        "when the tree has no compatible \"/ax-scfg\" node or no \"options\" node, and reports "
        "the file lines that a property overrides. Exit status 0 only when every file (and the "
        "overrides) would apply completely and unchanged.",
        "vuzarad --dtb board.dtb check board.txt", [paths] { return run_check(*paths); });
    app->add_option("FILE", *paths, "the configuration files to lint; - for standard input")
        ->required();
    // back() has to be the entry for check, so this must stay ahead of any further add_command.
    commands.back().uses_store = false;
}
