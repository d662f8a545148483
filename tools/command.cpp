/*
 * Registers subcommands and supplies the option checks they share. A registered command is a CLI11
 * subcommand plus a list entry, and the entry holds the function that is run once parsing has
 * picked it. The validators follow CLI11's convention: an empty string accepts the text and any
 * other string is the error shown.
 */
#include "command.h"

#include "hex.h"
#include "numbers.h"

CLI::App *add_command(CLI::App &tool, command_list &commands, const std::string &name,
                      const std::string &description, const std::string &example,
                      std::function<int()> run)
{
    CLI::App *app = tool.add_subcommand(name, description);
    app->footer("Example:\n  " + example);
    // The tool owns the subcommand, so the list must not be used after the tool is gone.
    commands.push_back({app, example, std::move(run)});
    return app;
}

const CLI::Validator hex_pairs(
    [](std::string &text) -> std::string {
        return parse_hex(text) ? "" : "'" + text + "' is not pairs of hexadecimal digits";
    },
    "HEX");

const CLI::Validator decimal_int32(
    [](std::string &text) -> std::string {
        return parse_decimal_int32(text) ? "" : "'" + text + "' is not a signed 32-bit decimal";
    },
    "INT32");

const CLI::Validator decimal_uint32(
    [](std::string &text) -> std::string {
        return parse_decimal_uint32(text) ? "" : "'" + text + "' is not an unsigned 32-bit decimal";
    },
    "UINT32");
