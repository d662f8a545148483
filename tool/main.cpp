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
#include <memory>
#include <string>
#include <vector>

#include "core/access/module_globals.h"
#include "tool/command.h"
#include "tool/input/scfg_input.h"
#include "tool/lint/config_file.h"
#include "tool/lint/lint.h"
#include "tool/module_params.h"
#include "tool/session.h"
#include "tool/text/help_format.h"
#include "tool/text/voice.h"

namespace {

constexpr const char *description =
    "vuzarad: the board's startup-configuration store on the host. Starts the store as "
    "the module starts (the file scfg_file, then the \"/ax-scfg\" overrides of the device "
    "tree), runs COMMAND through the exported operations and shuts down. Results go to "
    "standard output. Standard error shows the kernel log's errors and warnings (<3>, <4>), "
    "the trace lines asked for with debug_level, and the tool's own words (lines that "
    "start with \"vuzarad: \"); with -v it shows the whole kernel log of all three "
    "(<3> error, <4> warning, <6> info, <7> debug, trace lines without level) byte for "
    "byte, and of the tool's own words only the lines that tell why the exit status is "
    "not 0 where the kernel log does not.";

constexpr const char *parameters_help =
    "Module parameters, before the command, as a module loader takes them:\n"
    "  scfg_file=PATH   the configuration file (default " SCFG_DEFAULT_FILE ")\n"
    "  debug_level=N    report bits, an int: 1 update trace, 2 read trace, 8 changed file\n"
    "                   values (decimal, 0x hexadecimal or 0 octal; default 0)\n"
    "A value that starts with '-' needs \"--\" before it only where it could be taken "
    "for an option of the command (-h, --help): vuzarad set KEY -- --help.\n"
    "Numbers (CHAR, INT and their arrays; in the file, the device tree and set alike) are "
    "decimal, 0x hexadecimal, or octal when they start with 0: 010 is 8, and "
    "020000000000 is 2147483648. check reports every number that a leading 0 makes "
    "octal, and set refuses it.\n"
    "Exit status:\n"
    "  0  all was done as asked\n"
    "  1  the input was wrong: a value, a file or a key (nothing was written), or an "
    "operation gave another status; with --strict also every line of the configuration "
    "file that start-up refuses or skips\n"
    "  2  usage: the command line is wrong; nothing was started\n"
    "  3  a write was stored but the file was not rewritten: the value is lost when the "
    "tool exits (the reason is on standard error)\n";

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
std::string unapplied_file_words(const std::string &read_path, const std::string &name,
                                 bool device_tree)
{
    const std::string path = voice::shown_name(name);
    const std::string reason = why_not_loadable(read_path);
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
    const std::optional<file_review> review = review_file(read_path);
    if (!review || review->stopped_at == 0)
        return path + ": start-up did not apply it to its end";
    return path + ":" + std::to_string(review->stopped_at) + ": " + review->stop_reason +
           ": start-up stopped loading the file here and applied no later line (vuzarad check " +
           path + " lints every line)";
}

// The words for a file that start-up applied to its end while refusing or skipping
// some of its lines; empty when it refused none.
std::string refused_lines_words(const std::string &read_path, const std::string &name)
{
    const std::string path = voice::shown_name(name);
    const std::optional<file_review> review = review_file(read_path);
    if (!review || review->refusals.empty())
        return {};
    const lint_report &first = review->refusals.front();
    std::string words = path + ":" + std::to_string(first.line) + ": " + first.message;
    if (review->refusals.size() > 1)
        words += " (and " + std::to_string(review->refusals.size() - 1) +
                 " more; vuzarad check " + path + " lists them)";
    return words;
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

// The words as the parser gets them: after "set" (and its -s FILE), every word is
// a key or a value (a text may start with '-'), unless -h or --help comes before a
// "--" of the user's.  The parser then gets one "--" before the first key, where it
// holds for every later word (one further on would end set's words for the
// tool's own options).
std::vector<std::string> words_to_parse(int argc, char **argv, const command_list &commands)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    const size_t at = command_index(argc, argv, commands);
    if (at == 0 || std::strcmp(argv[at], "set") != 0)
        return words;
    // words[i] is argv[i + 1].
    size_t first_key = at;
    if (first_key + 1 < words.size() && words[first_key] == "-s")
        first_key += 2;
    for (size_t i = at; i < words.size(); ++i) {
        if (words[i] == "-h" || words[i] == "--help")
            return words;
        if (words[i] == "--") {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(std::min(first_key, words.size())),
                 "--");
    return words;
}

// What the command line gives besides the command's own arguments.
struct tool_options {
    std::vector<std::string> words; // module parameters
    bool verbose = false;
    bool strict = false;
    std::string dtb;
    CLI::Option *dtb_option = nullptr;
    std::string file;
    CLI::Option *file_option = nullptr;
};

void add_tool_options(CLI::App &tool, tool_options &options)
{
    tool.require_subcommand(0, 1);
    // The tool's options may follow the command too: vuzarad get KEY --strict.
    tool.fallthrough();
    tool.set_version_flag("--version", "vuzarad " VUZARAD_VERSION);
    tool.formatter(std::make_shared<wrapping_formatter>());
    tool.add_option("PARAMETER", options.words,
                    "module parameters before the command: scfg_file=PATH, debug_level=N");
    tool.add_flag("-v,--verbose", options.verbose,
                  "the whole kernel log on standard error, byte for byte as the module "
                  "prints it (control bytes included), and of the tool's own words only the "
                  "lines that tell why the exit status is not 0; without -v the log's lines "
                  "show control bytes escaped");
    tool.add_flag("--strict", options.strict,
                  "every line of the configuration file that start-up refuses or skips, and a "
                  "file it does not apply to its end, is an error (exit status 1) for every "
                  "command that uses the store's values");
    options.dtb_option =
        tool.add_option("--dtb", options.dtb,
                        "a device-tree blob (made by dtc) from which start-up takes the "
                        "\"/ax-scfg\" overrides; without it the board has no such node")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options.file_option =
        tool.add_option("-f,--file", options.file,
                        "the configuration file, as scfg_file=FILE gives it (this wins over "
                        "scfg_file=); - for standard input")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Parses the command line; the exit status when that ends the run (help, version,
// a usage error), else -1.
int parse_command_line(CLI::App &tool, int argc, char **argv, const command_list &commands)
{
    try {
        std::vector<std::string> parsed = words_to_parse(argc, argv, commands);
        // CLI11 takes a vector of words in reverse order: it consumes them from the
        // back, as it does argv once it has copied it.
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
    return -1;
}

// The command chosen and the module parameters checked; the exit status when the
// run ends here, else -1.
int choose_command(const tool_options &options, const command_list &commands,
                   module_parameters &params, const tool_command **chosen)
{
    for (const std::string &word : options.words)
        if (std::string refused = apply_parameter_word(word, params); !refused.empty())
            return usage_error(refused);
    if (options.file_option->count() > 0)
        if (std::string refused = apply_parameter_word("scfg_file=" + options.file, params);
            !refused.empty())
            return usage_error(refused);
    for (const tool_command &command : commands)
        if (command.app->parsed())
            *chosen = &command;
    if (!*chosen)
        return usage_error("a command is required");
    if ((*chosen)->check_arguments)
        if (std::string refused = (*chosen)->check_arguments(); !refused.empty())
            return usage_error(refused);
    if ((*chosen)->check_input)
        if (std::string refused = (*chosen)->check_input(); !refused.empty()) {
            voice::say(refused);
            return exit_failed;
        }
    return -1;
}

// What start-up made of the configuration file, said for a command that uses the
// store's values; the exit status when --strict ends the run, else -1.
int consider_startup(const tool_options &options, const module_session &session)
{
    const bool device_tree = !settings.dtb.empty();
    settings.file_applied = session.file_applied();
    std::string words;
    if (!session.file_applied())
        words = unapplied_file_words(settings.scfg_read_path, settings.scfg_file, device_tree);
    else if (options.strict)
        words = refused_lines_words(settings.scfg_read_path, settings.scfg_file);
    if (words.empty())
        return -1;
    if (options.strict) {
        voice::say(words);
        return exit_failed;
    }
    voice::explain(words);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App tool(description, "vuzarad");
    tool_options options;
    add_tool_options(tool, options);
    command_list commands;
    add_catalogue_commands(tool, commands);
    add_access_commands(tool, commands);
    add_set_commands(tool, commands);
    add_tlv_commands(tool, commands);
    add_check_command(tool, commands);
    tool.footer(footer(commands));

    if (const int code = parse_command_line(tool, argc, argv, commands); code >= 0)
        return code;
    module_parameters params;
    const tool_command *chosen = nullptr;
    if (const int code = choose_command(options, commands, params, &chosen); code >= 0)
        return code;

    const bool device_tree = options.dtb_option->count() > 0;
    if (device_tree && options.dtb.empty())
        return usage_error("--dtb: the file name is empty");
    module_session session;
    settings.scfg_file = params.scfg_file;
    settings.scfg_read_path = params.scfg_file;
    settings.dtb = device_tree ? options.dtb : "";
    if (chosen->uses_store || chosen->writes)
        if (const std::string refused = prepare_scfg_file(params, chosen->writes);
            !refused.empty()) {
            voice::say(refused);
            return exit_failed;
        }
    if (device_tree)
        if (const std::string refused = session.load_device_tree(options.dtb); !refused.empty()) {
            voice::say(refused);
            return exit_failed;
        }
    voice::show_kernel_log(options.verbose, params.debug_level);
    session.start(params);
    if (chosen->uses_store)
        if (const int code = consider_startup(options, session); code >= 0)
            return code;
    int code = chosen->run();
    // Results that did not reach standard output are no success (a full disk).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        voice::say("the results could not be written to standard output");
        code = exit_failed;
    }
    return code;
}
