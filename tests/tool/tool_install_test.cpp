// SPDX-License-Identifier: GPL-2.0-only
// What cmake --install puts beside the tool: the manual page vuzarad(1), which
// lists every command the tool has, and bash completion of commands and names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

std::vector<std::string> split_at(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

class ToolInstall : public test_support::tool_test {
protected:
    // Runs a shell command in the test's folder; its standard output.
    std::string shell(const std::string &command)
    {
        const std::string line = "cd '" + dir_.path() + "' && { " + command + "; } > sh.out 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << command << ": " << contents("sh.out");
        return contents("sh.out");
    }
};

TEST_F(ToolInstall, ManualPageListsEveryCommandAndInstalls)
{
    const std::string prefix = path("prefix");
    shell("cmake --install '" VUZARAD_BUILD_DIR "' --prefix '" + prefix + "' > /dev/null");
    const std::string manual = prefix + "/share/man/man1/vuzarad.1";
    ASSERT_TRUE(std::filesystem::exists(manual)) << "no " << manual;
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/bash-completion/completions/vuzarad"));
    // man finds it under the prefix, and every command the help names is in it.
    const std::string page = shell("MANPATH='" + prefix + "/share/man' MANWIDTH=80 man vuzarad | col -b");
    const tool_result help = run({"--help"});
    size_t commands = 0;
    for (const char *command : {"load", "read", "get", "write", "set", "unset", "tlv-get",
                                "tlv-set", "dump", "diff", "list", "describe", "check"}) {
        EXPECT_NE(help.out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
        // A tagged paragraph: the name, then its description on the line or below.
        const std::string tag = "\n       " + std::string(command);
        const bool listed = page.find(tag + " ") != std::string::npos ||
                            page.find(tag + "\n") != std::string::npos;
        EXPECT_TRUE(listed) << command << " is not in the manual page:\n" << page;
        ++commands;
    }
    EXPECT_EQ(commands, 13u);
    // The sections a manual page has, each of its own, and the examples a line each.
    for (const char *section : {"\nEXIT STATUS\n", "\nFILES\n", "\nEXAMPLES\n", "\nSEE ALSO\n"})
        EXPECT_NE(page.find(section), std::string::npos) << section << page;
    // The help's table of exit statuses is that section, and stands nowhere else.
    EXPECT_EQ(page.find("Exit status:"), std::string::npos) << page;
    EXPECT_EQ(page.find("all was done as asked"), page.rfind("all was done as asked")) << page;
    EXPECT_NE(page.find("$ vuzarad tlv-get 0\n"), std::string::npos) << page;
    EXPECT_NE(page.find("/config/scfg.txt"), std::string::npos) << page;
}

// What bash offers, asked of the tool itself: only what the command at that place
// takes (its options, an item name where a key stands, nothing where a value does).
TEST_F(ToolInstall, BashCompletesWhatEachPlaceTakes)
{
    const auto complete = [&](const std::string &words, int current) {
        return shell("bash -c 'source " VUZARAD_COMPLETION "; COMP_WORDS=(" VUZARAD_TOOL " " +
                     words + "); COMP_CWORD=" + std::to_string(current) +
                     "; _vuzarad; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
    };
    struct completion_case {
        std::string words;
        int current;
        std::string offered;
    };
    put("board.txt", "");
    const completion_case cases[] = {
        {"ge", 1, "get\n"},
        {"--str", 1, "--strict\n"},
        {"get MAC_ADD", 2, "MAC_ADDRESS\n"},
        {"-f x.txt set POTS_PORT_", 4, "POTS_PORT_NUM\n"},
        {"-f get set POTS_PORT_", 4, "POTS_PORT_NUM\n"},
        // The typed prefix stays.
        {"get CFG_ID_MODEL_N", 2, "CFG_ID_MODEL_NAME\n"},
        {"unset MODEL_NAME CFG_ID_MAC_ADD", 3, "CFG_ID_MAC_ADDRESS\n"},
        // Options only where the command takes them.
        {"dump --", 2, "--help\n--json\n--tree\n"},
        {"load --", 2, "--help\n"},
        {"describe -", 2, "-h\n--help\n"},
        {"list --h", 2, "--help\n--header\n"},
        {"set -", 2, "-h\n--help\n-s\n"},
        // After set's first word no word is an option.
        {"set MODEL_NAME -", 3, "\n"},
        // A value's place offers no item names.
        {"set MODEL_NAME MOD", 3, "\n"},
        {"set MODEL_NAME=x MOD", 3, "MODEL_NAME\n"},
        {"write MAC_ADDRESS MAC", 3, "\n"},
        {"read API_VERSION API", 3, "\n"},
        {"check boa", 2, "board.txt\n"},
        {"set -s boa", 3, "board.txt\n"},
    };
    for (const completion_case &c : cases)
        EXPECT_EQ(complete(c.words, c.current), c.offered) << c.words;
}

// The completion's lists are the parser's own: every option they offer a command
// is in that command's help.
TEST_F(ToolInstall, CompletionListsAreTheParsersOwn)
{
    const tool_result lists = run({"completion-lists"});
    ASSERT_EQ(lists.status, 0) << lists.err;
    size_t commands = 0;
    for (const std::string &line : lists.out_lines()) {
        const std::vector<std::string> fields = split_at(line, '\t');
        ASSERT_EQ(fields.size(), 4u) << line;
        const tool_result help =
            fields[0] == "vuzarad" ? run({"--help"}) : run({fields[0], "--help"});
        EXPECT_EQ(help.status, 0) << fields[0];
        for (const std::string &option : split_at(fields[1], ' ')) {
            const std::string name = option.substr(0, option.find('='));
            EXPECT_NE(help.out.find(name), std::string::npos) << fields[0] << " " << name;
        }
        if (fields[0] != "vuzarad")
            ++commands;
    }
    EXPECT_EQ(commands, 13u);
}

} // namespace
