// SPDX-License-Identifier: GPL-2.0-only
#include "tool/command_line.h"

#include <algorithm>

namespace {

// From the first positional word on, every word is the command's own: -h or
// --help among them asks for help unless a "--" stands before it, and the first
// "--" among them only marks where the options end.
void take_raw_words(CLI::App &app, std::vector<std::string> &words)
{
    app.positionals_at_end(true);
    app.parse_complete_callback([&app, &words] {
        // A "--" before the first word was the parser's own.
        const std::vector<std::string> marks = app.remaining();
        if (std::find(marks.begin(), marks.end(), "--") != marks.end())
            return;
        for (auto word = words.begin(); word != words.end(); ++word) {
            if (*word == "-h" || *word == "--help")
                throw CLI::CallForHelp();
            if (*word == "--") {
                words.erase(word);
                return;
            }
        }
    });
}

// What the shell completes at a positional word, from its name in the help.
std::string position_kind(const CLI::Option &option)
{
    const std::string name = option.get_name(true, false);
    std::string kind = name == "KEY"                    ? "key"
                       : name == "KEY VALUE"            ? "pair"
                       : name == "FILE" || name == "A B" ? "file"
                       : name == "PARAMETER"            ? "parameter"
                                                        : "word";
    if (option.get_expected_max() > 1)
        kind += "...";
    return kind;
}

std::string completion_line(const std::string &name, const CLI::App &app)
{
    std::string options, positions;
    for (const CLI::Option *option : app.get_options()) {
        if (option->get_positional()) {
            positions += (positions.empty() ? "" : " ") + position_kind(*option);
            continue;
        }
        const std::string &type = option->get_type_name();
        const std::string takes = type.empty() ? "" : "=" + type;
        for (const std::string &flag : option->get_snames())
            options += (options.empty() ? "-" : " -") + flag + takes;
        for (const std::string &flag : option->get_lnames())
            options += (options.empty() ? "--" : " --") + flag + takes;
    }
    return name + "\t" + options + "\t" + positions + "\t" +
           (app.get_positionals_at_end() ? "raw" : "") + "\n";
}

} // namespace

command_list make_commands(CLI::App &tool)
{
    command_list commands;
    for (const command_row &row : command_table) {
        CLI::App *app = tool.add_subcommand(row.name);
        command_parts parts = row.add(*app);
        app->description(parts.description);
        app->footer("Example:\n  " + parts.example);
        if (row.uses.raw_values && parts.raw_words)
            take_raw_words(*app, *parts.raw_words);
        commands.push_back({app, &row, std::move(parts)});
    }
    return commands;
}

std::string completion_lists(const CLI::App &tool, const command_list &commands)
{
    std::string lists = completion_line("vuzarad", tool);
    for (const tool_command &command : commands)
        lists += completion_line(command.name(), *command.app);
    return lists;
}
