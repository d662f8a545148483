// SPDX-License-Identifier: GPL-2.0-only
// What cmake --install puts beside the tool: the manual page vuzarad(1), which
// lists every command the tool has, and bash completion of commands and names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/tool_run.h"

namespace {

using test_support::tool_result;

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
}

TEST_F(ToolInstall, BashCompletesCommandsAndItemNames)
{
    const auto complete = [&](const std::string &words, int current) {
        return shell("bash -c 'source " VUZARAD_COMPLETION "; COMP_WORDS=(" + words +
                     "); COMP_CWORD=" + std::to_string(current) +
                     "; _vuzarad; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
    };
    EXPECT_EQ(complete("vuzarad ge", 1), "get\n");
    EXPECT_EQ(complete("vuzarad --str", 1), "--strict\n");
    EXPECT_EQ(complete(VUZARAD_TOOL " get MAC_ADD", 2), "MAC_ADDRESS\n");
    EXPECT_EQ(complete(VUZARAD_TOOL " -f x.txt set POTS_PORT_", 4), "POTS_PORT_NUM\n");
}

} // namespace
