// SPDX-License-Identifier: GPL-2.0-only
// check FILE: what start-up would make of a configuration file (and, with --dtb, of
// the device tree's overrides), line by line.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "tool/command.h"
#include "tool/lint/config_file.h"
#include "core/file/load_file.h"
#include "tool/lint/lint.h"
#include "core/registry/cfg_item.h"

namespace {

int run_check(const std::string &path)
{
    uint32_t size = 0;
    kernel_block text = load_file(path.c_str(), &size);
    if (!text) {
        std::printf("%s: not loaded (%s): start-up would apply nothing from it\n", path.c_str(),
                    why_not_loadable(path).c_str());
        return exit_failed;
    }
    file_review file = review_configuration(text.get(), size);
    bool clean = file.reports.empty();

    if (!settings.dtb.empty()) {
        const tree_review tree = review_device_tree();
        for (const auto &[id, property] : tree.override)
            if (const auto line = file.last_line.find(id); line != file.last_line.end())
                file.reports.push_back({line->second, std::string(ax_cfg_id[id].name) +
                                                          ": the device tree's property " +
                                                          property +
                                                          " overrides this line at start-up"});
        std::stable_sort(
            file.reports.begin(), file.reports.end(),
            [](const lint_report &a, const lint_report &b) { return a.line < b.line; });
        clean = file.reports.empty() && tree.reports.empty();
        for (const lint_report &report : file.reports)
            std::printf("%s:%u: %s\n", path.c_str(), report.line, report.message.c_str());
        for (const std::string &warning : tree.warnings)
            std::printf("%s: warning: %s\n", settings.dtb.c_str(), warning.c_str());
        for (const lint_report &report : tree.reports)
            std::printf("%s: property %s: %s\n", settings.dtb.c_str(),
                        tree.names[report.line - 1].c_str(), report.message.c_str());
        return clean ? exit_ok : exit_failed;
    }
    for (const lint_report &report : file.reports)
        if (report.line == 0)
            std::printf("%s: %s\n", path.c_str(), report.message.c_str());
        else
            std::printf("%s:%u: %s\n", path.c_str(), report.line, report.message.c_str());
    return clean ? exit_ok : exit_failed;
}

} // namespace

void add_check_command(CLI::App &tool, command_list &commands)
{
    auto path = std::make_shared<std::string>();
    CLI::App *app = add_command(
        tool, commands, "check",
        "Lints FILE with the store's own grammar, key resolution, parsers and formatters, "
        "applying nothing. Prints FILE:LINE: message for every line that start-up would "
        "refuse (naming the missing ';' or '=', or the wrong type word and the valid ones), "
        "skip with a report (no such item, a refused value) or never reach (such a line is "
        "linted on its own too); for every value that start-up would store differently from "
        "what the line says (blanks or tabs removed outside double quotes, a text or array "
        "cut to the item's length, MAC groups ignored, a leading 0 read as octal); for a type "
        "word that is not the item's; for every line whose item a later line sets again (the "
        "last one wins); and for every line that names its item by bare name or number (a "
        "write does not find such a line). A file that is not a text gets one report. With "
        "--dtb it lints the device tree's overrides the same way (DTB: property NAME: "
        "message), warns when the tree has no compatible \"/ax-scfg\" node or no \"options\" "
        "node, and reports the file lines that a property overrides. Exit status 0 only "
        "when the file (and the overrides) would apply completely and unchanged.",
        "vuzarad --dtb board.dtb check board.txt", [path] { return run_check(*path); });
    app->add_option("FILE", *path, "the configuration file to lint")->required();
    commands.back().uses_store = false;
}
