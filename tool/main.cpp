// SPDX-License-Identifier: GPL-2.0-only
// vuzarad [-v] [--strict] [scfg_file=PATH] [debug_level=N] [--dtb FILE] COMMAND [ARG ...]
//
// Starts the store as the module starts on the board, runs one command through the
// exported operations and shuts it down.  Results on standard output; on standard
// error the kernel log's warnings and errors (all of it with -v) and the tool's own
// words.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/access/module_globals.h"
#include "tool/command.h"
#include "tool/command_line.h"
#include "tool/input/scfg_input.h"
#include "tool/lint/config_file.h"
#include "tool/lint/lint.h"
#include "tool/module_params.h"
#include "tool/session.h"
#include "tool/text/help_format.h"
#include "tool/text/item_words.h"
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
    "  debug_level=N    report bits, an int: 1 update trace, 2 read trace,\n"
    "                   8 changed file values (decimal, 0x hexadecimal or 0 octal;\n"
    "                   default 0)\n"
    "A value that starts with '-' needs \"--\" before it only where it could be taken "
    "for an option of the command (-h, --help): vuzarad set KEY -- --help.\n"
    "Numbers (CHAR, INT and their arrays; in the file, the device tree and set alike) are "
    "decimal, 0x hexadecimal, or octal when they start with 0: 010 is 8, and "
    "020000000000 is 2147483648. check reports every number that a leading 0 makes "
    "octal, and set refuses it.\n"
    "Exit status:\n"
    "  0  all was done as asked; for check every file (and the device tree's overrides) "
    "applies completely and unchanged; for diff nothing differs\n"
    "  1  the input was wrong: a value, a file or a key (nothing was written), or an "
    "operation gave another status; load when start-up did not apply the file to its end; "
    "with --strict also every line of the configuration file that start-up refuses or "
    "skips; for diff (as for diff(1)) something differs\n"
    "  2  usage: the command line is wrong; nothing was started; for diff also any "
    "trouble: a file that is not there or cannot be loaded is never compared as the "
    "built-in defaults\n"
    "  3  a write was stored but the file was not rewritten: the value is lost when the "
    "tool exits (the reason is on standard error)\n";

// The parameters, then one example for every command: its command line alone, a
// line each, as help2man shows an example in the manual page ("$ " before it);
// what it prints is in the command's own help.
std::string footer(const command_list &commands)
{
    std::string text = parameters_help;
    text += "Examples:\n";
    for (const tool_command &command : commands) {
        const std::string &example = command.parts.example;
        text += "  $ " + example.substr(0, example.find("   prints: ")) + "\n";
    }
    text += "Run vuzarad COMMAND --help for the details of a command.";
    return text;
}

// The parser reads a word between '[' and ']' as the list of the words between its
// commas, for every option that takes several: a key, a file name or a value of that
// form would be taken apart, and a value could add pairs of its own to set.  A NUL
// after such a word, which no argument can hold, keeps it whole; every option takes
// it off again before its value is read.
constexpr char whole_word_mark = '\0';

int usage_error(const std::string &reason)
{
    std::string words = reason;
    std::erase(words, whole_word_mark);
    voice::say(words + " (see vuzarad --help)");
    return exit_usage;
}

// The words for a configuration file that start-up did not apply to its end.
std::string unapplied_file_words(const std::string &read_path, const std::string &name,
                                 bool device_tree)
{
    const std::string path = voice::shown_name(name);
    const std::string reason = why_start_up_did_not_load(read_path);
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

// "; did you mean get?" for a word that is neither a command nor a parameter but
// near a command's name; empty otherwise.
std::string command_guess(const std::string &word, const command_list &commands)
{
    if (word.find('=') != std::string::npos)
        return {};
    std::vector<std::string> names;
    for (const tool_command &command : commands)
        names.push_back(command.name());
    const std::vector<std::string> near = similar_words(word, names);
    return near.empty() ? "" : "; did you mean " + near.front() + "?";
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
    CLI::App *completion = nullptr; // the completion's lists asked for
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
    // Not in the help: what the shell's completion asks of the tool.
    options.completion = tool.add_subcommand("completion-lists")->group("");
}

std::vector<std::string> whole_words(int argc, char **argv)
{
    std::vector<std::string> words;
    for (int i = argc - 1; i > 0; --i) {
        std::string word = argv[i];
        if (word.size() >= 2 && word.front() == '[' && word.back() == ']')
            word += whole_word_mark;
        words.push_back(std::move(word));
    }
    return words; // last first, as the parser takes them
}

std::string without_mark(std::string word)
{
    if (!word.empty() && word.back() == whole_word_mark)
        word.pop_back();
    return word;
}

void unmark_values(CLI::App &app)
{
    for (CLI::Option *option : app.get_options())
        option->transform([](std::string word) { return without_mark(std::move(word)); });
    for (CLI::App *command : app.get_subcommands({}))
        unmark_values(*command);
}

// Parses the command line; the exit status when that ends the run (help, version,
// a usage error), else -1.
int parse_command_line(CLI::App &tool, int argc, char **argv, const command_list &commands)
{
    try {
        unmark_values(tool);
        std::vector<std::string> words = whole_words(argc, argv);
        tool.parse(words);
    } catch (const CLI::RequiredError &e) {
        std::string reason = e.what();
        for (const tool_command &command : commands)
            if (command.app->parsed() && !command.parts.when_required.empty())
                reason += ": " + command.parts.when_required;
        return usage_error(reason);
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
            return usage_error(refused + command_guess(word, commands));
    if (options.file_option->count() > 0)
        if (std::string refused = apply_parameter_word("scfg_file=" + options.file, params);
            !refused.empty())
            return usage_error(refused);
    for (const tool_command &command : commands)
        if (command.app->parsed())
            *chosen = &command;
    if (!*chosen)
        return usage_error("a command is required");
    const command_parts &parts = (*chosen)->parts;
    if (parts.check_arguments)
        if (std::string refused = parts.check_arguments(); !refused.empty())
            return usage_error(refused);
    if (parts.check_input)
        if (std::string refused = parts.check_input(); !refused.empty()) {
            voice::say(refused);
            return (*chosen)->failed_status();
        }
    return -1;
}

// What start-up made of the configuration file, said for a command that uses the
// store's values; the exit status when that ends the run (--strict, or a file not
// loaded for a command that compares), else -1.
int consider_startup(const tool_options &options, const module_session &session,
                     const tool_command &command)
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
    const bool not_loaded =
        !session.file_applied() && !why_start_up_did_not_load(settings.scfg_read_path).empty();
    if (command.row->uses.compares && not_loaded) {
        voice::say(voice::shown_name(settings.scfg_file) + " not loaded: " +
                   why_start_up_did_not_load(settings.scfg_read_path) + "; nothing was compared");
        return exit_trouble;
    }
    if (options.strict) {
        voice::say(words);
        return command.failed_status();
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
    const command_list commands = make_commands(tool);
    tool.footer(footer(commands));

    if (const int code = parse_command_line(tool, argc, argv, commands); code >= 0)
        return code;
    if (options.completion->parsed()) {
        std::fputs(completion_lists(tool, commands).c_str(), stdout);
        return exit_ok;
    }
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
    if (chosen->uses_store() || chosen->writes())
        if (const std::string refused = prepare_scfg_file(params, chosen->writes());
            !refused.empty()) {
            voice::say(refused);
            return chosen->failed_status();
        }
    if (device_tree)
        if (const std::string refused = session.load_device_tree(options.dtb); !refused.empty()) {
            voice::say(refused);
            return chosen->failed_status();
        }
    voice::show_kernel_log(options.verbose, params.debug_level);
    session.start(params);
    if (chosen->uses_store())
        if (const int code = consider_startup(options, session, *chosen); code >= 0)
            return code;
    int code = chosen->parts.run();
    // Results that did not reach standard output are no success (a full disk).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        voice::say("the results could not be written to standard output");
        code = chosen->failed_status();
    }
    return code;
}
