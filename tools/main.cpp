// vuzarad [scfg_file=PATH] [debug_level=N] [--dtb FILE] COMMAND [ARG ...]
//
// Starts the store as the module starts on the board, runs one command through the
// exported operations and shuts it down.  Results on standard output, the kernel log
// on standard error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "access/module_globals.h"
#include "command.h"
#include "module_params.h"
#include "session.h"

namespace {

constexpr const char *description =
    "vuzarad: the board's startup-configuration store on the host. Starts the store as "
    "the module starts (the file scfg_file, then the \"/ax-scfg\" overrides of the device "
    "tree), runs COMMAND through the exported operations and shuts down. Results go to "
    "standard output; the kernel log of all three goes to standard error (<3> error, <4> "
    "warning, <6> info, <7> debug, trace lines without level).";

constexpr const char *parameters_help =
    "Module parameters, before the command, as a module loader takes them:\n"
    "  scfg_file=PATH   the configuration file (default " SCFG_DEFAULT_FILE ")\n"
    "  debug_level=N    report bits, an int: 1 update trace, 2 read trace, 8 changed file\n"
    "                   values (decimal, 0x hexadecimal or 0 octal; default 0)\n"
    "Exit status: 0 when the operation gives SCFG_OK, 1 for another status or a key that "
    "names no item, 2 for a usage error.\n";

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

// The reason on one line: control characters of the words it quotes are escaped.
std::string one_line(const std::string &text)
{
    std::string line;
    for (const char c : text) {
        // Where plain char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; the cast keeps UTF-8 text unescaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            line += "\\n";
        else if (byte < 0x20 || byte == 0x7f) {
            // Room for a backslash, the x, two digits and the terminator: a tab becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            line += escaped;
        } else
            line += c;
    }
    return line;
}

int usage_error(const std::string &reason)
{
    std::fprintf(stderr, "vuzarad: %s (see vuzarad --help)\n", one_line(reason).c_str());
    return exit_usage;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App tool(description, "vuzarad");
    // A minimum of 0 lets a missing command through the parser, so that it gets this tool's own
    // one-line error further down; the maximum of 1 makes the choice of command unambiguous.
    tool.require_subcommand(0, 1);
    tool.set_version_flag("--version", "vuzarad " VUZARAD_VERSION);

    std::vector<std::string> words;
    tool.add_option("PARAMETER", words,
                    "module parameters before the command: scfg_file=PATH, debug_level=N");
    std::string dtb;
    // The option is kept so that its count can tell a --dtb that was given, even with an empty
    // name, from one left out. When it is repeated, the last one counts.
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
    // The footer is built from the command list, so this has to follow the registrations.
    tool.footer(footer(commands));

    try {
        // CLI11 signals help and version requests with exceptions that derive from ParseError.
        // Their handlers must come first, or such a request would end as a usage error.
        tool.parse(argc, argv);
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
    // An empty string means the word was accepted; the first refused word ends the run. This
    // happens before the session exists, so a wrong parameter never starts the store.
    for (const std::string &word : words)
        if (std::string refused = apply_parameter_word(word, params); !refused.empty())
            return usage_error(refused);
    const tool_command *chosen = nullptr;
    for (const tool_command &command : commands)
        if (command.app->parsed())
            chosen = &command;
    if (!chosen)
        return usage_error("a command is required");

    // Declared after params on purpose of lifetime: the store is given a pointer into the path
    // string in params, and the session's destructor, which shuts the store down, runs before
    // params is destroyed.
    module_session session;
    // The tree has to be in place before start, because start-up reads the overrides from it.
    if (dtb_option->count() > 0 && !session.load_device_tree(dtb))
        return usage_error("'" + dtb + "' is not a device-tree blob that can be loaded");
    session.start(params);
    int code = chosen->run();
    // Results that did not reach standard output are no success (a full disk).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vuzarad: the results could not be written to standard output\n");
        code = exit_failed;
    }
    return code;
}
