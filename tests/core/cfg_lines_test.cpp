// SPDX-License-Identifier: GPL-2.0-only
// The walk over a loaded configuration text's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file/line_grammar.h"

namespace {

// The lines of `content` (terminated as load_file terminates it), each spoilt by the
// caller after it is given, as parsing spoils a line: its first byte becomes a NUL.
std::vector<std::string> walk(const std::string &content)
{
    std::vector<char> text(content.begin(), content.end());
    text.push_back('\0');
    cfg_lines lines(text.data(), static_cast<uint32_t>(content.size()));
    std::vector<std::string> seen;
    while (char *line = lines.next()) {
        seen.emplace_back(line);
        line[0] = '\0';
    }
    return seen;
}

// The same lines as spans, which leave the text as it is.
std::vector<std::string> walk_spans(const std::string &content)
{
    const std::string text = content + '\0';
    cfg_line_spans lines(text.data(), static_cast<uint32_t>(content.size()));
    std::vector<std::string> seen;
    for (cfg_line_span line; lines.next(&line);)
        seen.emplace_back(line.start, line.length);
    return seen;
}

TEST(CfgLines, LinesEndAtLineFeedsAndNulsAndTheWalkAtTheEnd)
{
    using lines = std::vector<std::string>;
    const struct row {
        std::string content;
        lines expected;
    } rows[] = {
        {"", {}},
        {"\n", {""}},
        {"a;", {"a;"}},
        {"a;\nb;", {"a;", "b;"}},
        // A final line feed makes no further line; an empty line between two does.
        {"a;\n\nb;\n", {"a;", "", "b;"}},
        {std::string("a;\0b;\n", 6), {"a;", "b;"}},
        {std::string("\0\0a;", 4), {"", "", "a;"}},
        // A carriage return ends no line.
        {"a;\rb;\r\n", {"a;\rb;\r"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.content));
        EXPECT_EQ(walk(r.content), r.expected);
        EXPECT_EQ(walk_spans(r.content), r.expected);
    }
}

} // namespace
