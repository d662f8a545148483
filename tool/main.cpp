// SPDX-License-Identifier: GPL-2.0-only
// vuzarad [-v] [--strict] [scfg_file=PATH] [debug_level=N] [--dtb FILE] COMMAND [ARG ...]
//
// Starts the store as the module starts on the board, runs one command through the
// exported operations and shuts it down.  Results on standard output; on standard
// error the kernel log's warnings and errors (all of it with -v) and the tool's own
// words.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/access/module_globals.h"
#include "tool/command.h"
#include "tool/lint/config_file.h"
#include "tool/lint/lint.h"
#include "tool/module_params.h"
#include "tool/session.h"
#include "tool/text/voice.h"

namespace {

constexpr const char *description =
    "vuzarad: the board's startup-configuration store on the host. Starts the store as "
    "the module starts (the file scfg_file, then the \"/ax-scfg\" overrides of the device "
    "tree), runs COMMAND through the exported operations and shuts down. Results go to "
    "standard output. Standard error shows the kernel log's errors and warnings (<3>, <4>), "
    "the trace lines asked for with debug_level, and the tool's own words (lines that "
    "start with \"vuzarad: \"); with -v it shows the whole kernel log of all three "
    "(<3> error, <4> warning, <6> info, <7> debug, trace lines without level) and nothing "
    "else.";

constexpr const char *parameters_help =
    "Module parameters, before the command, as a module loader takes them:\n"
    "  scfg_file=PATH   the configuration file (default " SCFG_DEFAULT_FILE ")\n"
    "  debug_level=N    report bits, an int: 1 update trace, 2 read trace, 8 changed file\n"
    "                   values (decimal, 0x hexadecimal or 0 octal; default 0)\n"
    "A value that starts with '-' needs \"--\" before it only where it could be taken "
    "for an option of the command (-h, --help): vuzarad set KEY -- --help.\n"
    "Exit status: 0 when the operation gives SCFG_OK, 1 for another status or a key that "
    "names no item (and, with --strict, a configuration file that start-up could not "
    "apply), 2 for a usage error, 3 when write, set or tlv-set gave SCFG_OK but the file "
    "was not rewritten (the value is lost when the tool exits; the reason is on standard "
    "error).\n";

// The parameters, then one example for every command.
std::string footer(const command_list &commands)
{
    std::string text = parameters_help;
    text += "Examples:\n";
    for (const tool_command &command : commands)
        text += "  " + command.example + "\n";
    text += "Run vuzarad COMMAND --help for the details of a command.";
    return text;
}

int usage_error(const std::string &reason)
{
    voice::say(reason + " (see vuzarad --help)");
    return exit_usage;
}

// The words for a configuration file that start-up did not apply to its end.
std::string unapplied_file_words(const std::string &path, bool device_tree)
{
    const std::string reason = why_not_loadable(path);
    const std::string stand = device_tree
                                  ? "the built-in defaults and the device tree's overrides stand"
                                  : "the built-in defaults stand";
    if (reason == "not a text file")
        return path +
               " is not a text file: start-up stopped at its first line that is no "
               "statement; " +
               stand;
    if (!reason.empty())
        return path + " not loaded: " + reason + "; " + stand;
    const std::optional<file_review> review = review_file(path);
    if (!review || review->stopped_at == 0)
        return path + ": start-up did not apply it to its end";
    return path + ":" + std::to_string(review->stopped_at) + ": " + review->stop_reason +
           ": start-up stopped loading the file here and applied no later line (vuzarad check " +
           path + " lints every line)";
}

// The command word's place among the words, or 0 when there is none.
size_t command_index(int argc, char **argv, const command_list &commands)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dtb") == 0) {
            ++i;
            continue;
        }
        for (const tool_command &command : commands)
            if (command.app->get_name() == argv[i])
                return static_cast<size_t>(i);
    }
    return 0;
}

// The words as the parser gets them: after "set", every word is a value (a text may
// start with '-'), unless one of them asks for help or already ends the options.
std::vector<std::string> words_to_parse(int argc, char **argv, const command_list &commands)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    const size_t at = command_index(argc, argv, commands);
    if (at == 0 || std::strcmp(argv[at], "set") != 0)
        return words;
    for (size_t i = at + 1; i < static_cast<size_t>(argc); ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 ||
            std::strcmp(argv[i], "--") == 0)
            return words;
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), "--");
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App tool(description, "vuzarad");
    tool.require_subcommand(0, 1);
    tool.set_version_flag("--version", "vuzarad " VUZARAD_VERSION);

    std::vector<std::string> words;
    tool.add_option("PARAMETER", words,
                    "module parameters before the command: scfg_file=PATH, debug_level=N");
    bool verbose = false;
    tool.add_flag("-v,--verbose", verbose,
                  "the whole kernel log on standard error, exactly as the module prints it, "
                  "and none of the tool's own explanations");
    bool strict = false;
    tool.add_flag("--strict", strict,
                  "a configuration file that start-up could not apply to its end is an error "
                  "(exit status 1) for every command that uses the store's values");
    std::string dtb;
    CLI::Option *dtb_option =
        tool.add_option("--dtb", dtb,
                        "a device-tree blob (made by dtc) from which start-up takes the "
                        "\"/ax-scfg\" overrides; without it the board has no such node")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    command_list commands;
    add_catalogue_commands(tool, commands);
    add_access_commands(tool, commands);
    add_tlv_commands(tool, commands);
    add_check_command(tool, commands);
    tool.footer(footer(commands));

    try {
        std::vector<std::string> parsed = words_to_parse(argc, argv, commands);
        std::reverse(parsed.begin(), parsed.end());
        tool.parse(parsed);
    } catch (const CLI::CallForHelp &e) {
        return tool.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return tool.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return tool.exit(e);
    } catch (const CLI::ParseError &e) {
        return usage_error(e.what());
    }

    module_parameters params;
    for (const std::string &word : words)
        if (std::string refused = apply_parameter_word(word, params); !refused.empty())
            return usage_error(refused);
    const tool_command *chosen = nullptr;
    for (const tool_command &command : commands)
        if (command.app->parsed())
            chosen = &command;
    if (!chosen)
        return usage_error("a command is required");
    if (chosen->check_arguments)
        if (std::string refused = chosen->check_arguments(); !refused.empty())
            return usage_error(refused);

    module_session session;
    const bool device_tree = dtb_option->count() > 0;
    settings.scfg_file = params.scfg_file;
    settings.dtb = device_tree ? dtb : "";
    if (device_tree && !session.load_device_tree(dtb))
        return usage_error("'" + dtb + "' is not a device-tree blob that can be loaded");
    voice::show_kernel_log(verbose, params.debug_level);
    session.start(params);
    if (chosen->uses_store && !session.file_applied()) {
        const std::string words = unapplied_file_words(params.scfg_file, device_tree);
        if (strict) {
            voice::say(words);
            return exit_failed;
        }
        voice::explain(words);
    }
    int code = chosen->run();
    // Results that did not reach standard output are no success (a full disk).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        voice::say("the results could not be written to standard output");
        code = exit_failed;
    }
    return code;
}
