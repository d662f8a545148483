// check FILE: what start-up would make of a configuration file, line by line.
#include <cstdio>
#include <memory>

#include "command.h"
#include "file/load_file.h"
#include "lint.h"

namespace {

int run_check(const std::string &path)
{
    uint32_t size = 0;
    // The block owns the text until this function returns. The linter splits the text in place, so
    // it needs this private, writable copy.
    kernel_block text = load_file(path.c_str(), &size);
    if (!text) {
        std::printf("%s: not loaded: start-up would apply nothing from it\n", path.c_str());
        return exit_failed;
    }
    // The reports carry strings of their own and come sorted by line, so they are printed as they
    // stand.
    const std::vector<lint_report> reports = lint_configuration(text.get(), size);
    for (const lint_report &report : reports)
        std::printf("%s:%u: %s\n", path.c_str(), report.line, report.message.c_str());
    // A single report is enough for a failing status, even one about a line that start-up would
    // apply, such as a bare item name.
    return reports.empty() ? exit_ok : exit_failed;
}

} // namespace

void add_check_command(CLI::App &tool, command_list &commands)
{
    // The command runs after this function has returned, so the path lives in a shared string:
    // parsing fills it through the option, and the captured pointer keeps it alive until the
    // command reads it.
    auto path = std::make_shared<std::string>();
    CLI::App *app = add_command(
        tool, commands, "check",
        "Lints FILE with the store's own grammar, key resolution and parsers, applying "
        "nothing. Prints FILE:LINE: message for every line that start-up would refuse (it "
        "stops there), skip with a report (no such item, a refused value) or never reach, "
        "for every line whose item a later line sets again (the last one wins), and for "
        "every line that names its item by bare name or number (a write does not find "
        "such a line). Exit status 0 only when the file would apply completely without "
        "any report.",
        "vuzarad check board.txt", [path] { return run_check(*path); });
    commands.back().uses_store = false;
    app->add_option("FILE", *path, "the configuration file to lint")->required();
}
