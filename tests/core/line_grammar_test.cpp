// SPDX-License-Identifier: GPL-2.0-only
// The configuration line grammar.
#include <gtest/gtest.h>

#include <string>

#include "core/file/line_grammar.h"
#include "host/log_sink.h"
#include "tests/support/store_fixture.h"

namespace {

// What one line must give. Result 0 is a pair, with its name and value; -1 is a refusal, with the
// warning's text, less its newline, in value_or_message; 1 is a line that sets nothing, where both
// texts go unused.
struct line_case {
    std::string line;
    int result;
    std::string name;
    std::string value_or_message;
};

void PrintTo(const line_case &c, std::ostream *os)
{
    *os << testing::PrintToString(c.line);
}

class LineGrammar : public ::testing::TestWithParam<line_case> {};

TEST_P(LineGrammar, Yields)
{
    const line_case &c = GetParam();
    host_log::clear();
    // The parser needs writable text, since the name and value it returns are ended inside the
    // line itself. Working on a copy leaves the case as it was.
    std::string buffer = c.line;
    cfg_pair pair{};
    int result = parse_cfg_line(buffer.data(), &pair);
    auto records = host_log::take();
    ASSERT_EQ(result, c.result);
    if (result == 0) {
        EXPECT_EQ(std::string(pair.name), c.name);
        EXPECT_EQ(std::string(pair.value), c.value_or_message);
        EXPECT_TRUE(records.empty());
        // Both texts lie inside the line.
        EXPECT_GE(pair.name, buffer.data());
        // The bound lies one past the terminating zero, since an empty value may point at that
        // zero.
        EXPECT_LT(pair.value, buffer.data() + buffer.size() + 1);
    } else if (result == -1) {
        // A refusal logs exactly one message, at level 4; a pair or a line that sets nothing logs
        // none.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, 4);
        EXPECT_EQ(records[0].text, c.value_or_message + "\n");
    } else {
        EXPECT_TRUE(records.empty());
    }
}

// A glance at the line where it lies in a text, whatever follows it, tells nothing
// the parse of a copy would not: a blank or comment line, or a pair of the same name.
TEST_P(LineGrammar, GlanceAgreesWithTheParse)
{
    const line_case &c = GetParam();
    // What follows the line must not sway the glance, so the same line is tried at the end of the
    // text, before blank lines, before another pair and before a comment.
    for (const std::string after : {"", "\n", "\n\n", "\n   INT CFG_ID_Y = 2;\n", "  \n#"}) {
        SCOPED_TRACE(testing::PrintToString(after));
        const std::string text = c.line + after;
        cfg_line_spans lines(text.c_str(), static_cast<uint32_t>(text.size()));
        cfg_line_span span{text.c_str(), 0};
        // With an empty line and nothing after it, the text has no line to step to; an empty span
        // at its start takes that place, so the glance is still tried.
        if (!lines.next(&span))
            span = {text.c_str(), 0};
        std::string copy(span.start, span.length);
        cfg_pair pair{};
        const char *why = nullptr;
        const int parsed = split_cfg_line(copy.data(), &pair, &why);
        cfg_line_glancer glancer(text.c_str(), static_cast<uint32_t>(text.size()));
        const cfg_line_glance glance = glancer.at(span);
        // The check runs one way: a glance that commits itself must agree with the parse, while
        // one that leaves the question open passes.
        if (glance.kind == cfg_line_glance::nothing) {
            EXPECT_EQ(parsed, cfg_line_nothing);
        }
        if (glance.kind == cfg_line_glance::pair) {
            ASSERT_EQ(parsed, cfg_line_pair);
            // The two names lie in different buffers, so offsets are compared. For "  INT CFG_ID_X
            // = 1; # trailing" both are 6: two blanks and "INT ".
            EXPECT_EQ(glance.name - text.c_str(), pair.name - copy.data());
        }
    }
}

// One glance over a whole text agrees with the parse of each of its lines, with
// comments, quotes and braces on the lines before and after the case's line.
TEST_P(LineGrammar, GlancesAlongATextAgreeWithTheParses)
{
    // The surroundings are built to mislead: a comment opens a brace, a bracket and a quote that
    // it never closes, and a quoted string holds a lone brace. None of these may carry over to a
    // later line.
    const std::string text =
        "# { [ \" a comment\nINT CFG_ID_A = {1};\nSTRING CFG_ID_S = \"a{b\";\n" + GetParam().line +
        "\nINT CFG_ID_B = 2; # \" }\n[x] \"\nINT CFG_ID_C = 3;";
    cfg_line_spans lines(text.c_str(), static_cast<uint32_t>(text.size()));
    // One glancer serves all the lines in order, so anything it keeps between calls is put to the
    // test; the test above makes a new one for each text.
    cfg_line_glancer glancer(text.c_str(), static_cast<uint32_t>(text.size()));
    cfg_line_span span;
    unsigned pairs = 0;
    while (lines.next(&span)) {
        SCOPED_TRACE(std::string(span.start, span.length));
        std::string copy(span.start, span.length);
        cfg_pair pair{};
        const char *why = nullptr;
        const int parsed = split_cfg_line(copy.data(), &pair, &why);
        const cfg_line_glance glance = glancer.at(span);
        if (glance.kind == cfg_line_glance::nothing) {
            EXPECT_EQ(parsed, cfg_line_nothing);
        }
        if (glance.kind == cfg_line_glance::pair) {
            ASSERT_EQ(parsed, cfg_line_pair);
            EXPECT_EQ(glance.name - span.start, pair.name - copy.data());
            // The lines of A, S, B and C give four pairs whatever the case's own line is. Without
            // the count, a glancer that left every question open would pass.
            ++pairs;
        }
    }
    // The ordinary lines around the case's are told where they lie.
    EXPECT_GE(pairs, 4u);
}

const std::string q = "\"";

// A keyword is matched as a prefix, so "INTEGER CFG_ID_X" gives the name "EGER CFG_ID_X". The
// first semicolon ends the statement and a # cuts the rest, even inside quotes: a quoted a;b is
// left with an open quote and is refused. Outside quotes, blanks and tabs drop out of a value, so
// hello world becomes helloworld, while \v, \f and \xa0 stay. STRING keeps its braces; the number
// types lose them, so {1,2}, {3} becomes 1,2,3, but an unquoted { with no } after it is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineGrammar,
    ::testing::Values(
        line_case{"", 1, "", ""}, line_case{"   ", 1, "", ""}, line_case{"# comment", 1, "", ""},
        line_case{"[section]", 1, "", ""}, line_case{"[x] INT CFG_ID_X = 1;", 1, "", ""},
        line_case{"  INT CFG_ID_X = 1; # trailing", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = 1 # no semicolon", -1, "", "format error"},
        line_case{"INT CFG_ID_X = 1", -1, "", "format error"},
        line_case{"INT CFG_ID_[X] = 1;", -1, "", "format error"},
        line_case{"FLOAT CFG_ID_X = 1;", -1, "", "Unknown cfg type"},
        line_case{"int CFG_ID_X = 1;", -1, "", "Unknown cfg type"},
        line_case{"X INT CFG_ID_X = 1;", -1, "", "Unknown cfg type"},
        line_case{";", -1, "", "Unknown cfg type"}, line_case{"INT;", -1, "", "format error"},
        line_case{"INT CFG_ID_X 1;", -1, "", "format error"},
        line_case{"INTEGER CFG_ID_X = 1;", 0, "EGER CFG_ID_X", "1"},
        line_case{"CHAR ARRAY CFG_ID_A = 1;", 0, "ARRAY CFG_ID_A", "1"},
        line_case{"CHARX CFG_ID_A = 5;", 0, "X CFG_ID_A", "5"},
        line_case{"INTCFG_ID_X=1;", 0, "CFG_ID_X", "1"}, line_case{"INT = 1;", 0, "", "1"},
        line_case{"INT CFG ID X = 1;", 0, "CFG ID X", "1"}, line_case{"INT 7 = 5;", 0, "7", "5"},
        line_case{"INT CFG_ID_X == 1;", 0, "CFG_ID_X", "=1"},
        line_case{"INT CFG_ID_X = a=b;", 0, "CFG_ID_X", "a=b"},
        line_case{"INT CFG_ID_X = ;", 0, "CFG_ID_X", ""},
        line_case{"INT CFG_ID_X = 1;INT CFG_ID_Y = 2;", 0, "CFG_ID_X", "1"},
        line_case{"CHAR-ARRAY CFG_ID_A = {0x1, 0x2 ,0x3};", 0, "CFG_ID_A", "0x1,0x2,0x3"},
        line_case{"INT-ARRAY CFG_ID_A = {1,2}, {3};", 0, "CFG_ID_A", "1,2,3"},
        line_case{"INT CFG_ID_X = {{1}};", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = 1};", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = {1;", -1, "", "format error"},
        line_case{"INT CFG_ID_X = }{;", -1, "", "format error"},
        line_case{"STRING CFG_ID_S = {abc};", 0, "CFG_ID_S", "{abc}"},
        line_case{"STRING CFG_ID_S = {abc;", 0, "CFG_ID_S", "{abc"},
        line_case{"STRING CFG_ID_S = hello world;", 0, "CFG_ID_S", "helloworld"},
        line_case{"STRING CFG_ID_S = a]b;", 0, "CFG_ID_S", "a]b"},
        line_case{"STRINGS CFG_ID_S = {a};", 0, "S CFG_ID_S", "{a}"},
        line_case{"MAC CFG_ID_M = 00:11:22:33:44:55;", 0, "CFG_ID_M", "00:11:22:33:44:55"},
        // What the table above cannot show.
        line_case{"\t\v\f\r\xa0", 1, "", ""},
        line_case{"\v\f\xa0INT\v\f\xa0 CFG_ID_X\v\xa0= 1;", 0, "CFG_ID_X", "1"},
        line_case{"\x01INT CFG_ID_X = 1;", -1, "", "Unknown cfg type"},
        line_case{"INT\tCFG_ID_X\t=\t1\t;", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = 1;\r", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = 1\r;", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X =\v1\f\xa0;", 0, "CFG_ID_X", "\v1\f\xa0"},
        line_case{"STRING CFG_ID_S = " + q + "hello world" + q + ";", 0, "CFG_ID_S", "hello world"},
        line_case{"STRING CFG_ID_S = " + q + "a\tb\rc" + q + ";", 0, "CFG_ID_S", "a\tb\rc"},
        line_case{"INT CFG_ID_X = " + q + q + ";", 0, "CFG_ID_X", ""},
        line_case{"INT CFG_ID_X = " + q + "1 2" + q + ";", 0, "CFG_ID_X", "1 2"},
        line_case{"STRING CFG_ID_S = a" + q + "b" + q + "c;", 0, "CFG_ID_S", "abc"},
        line_case{"STRING CFG_ID_S = " + q + "a;b" + q + ";", -1, "", "format error"},
        line_case{"STRING CFG_ID_S = " + q + "a#b" + q + ";", -1, "", "format error"},
        line_case{"STRING CFG_ID_S = {" + q + "a b" + q + "};", 0, "CFG_ID_S", "{a b}"},
        line_case{"INT CFG_ID_X = " + q + "{1" + q + ";", 0, "CFG_ID_X", "1"},
        line_case{"INT CFG_ID_X = {1 " + q + "2 3" + q + "};", 0, "CFG_ID_X", "123"},
        line_case{"INT CFG_ID_X = {" + q + "1}" + q + "};", -1, "", "format error"},
        line_case{"STRING CFG_ID_S = \x80\xff;", 0, "CFG_ID_S", "\x80\xff"},
        // The fixed layout that the rewrite writes.
        line_case{test_support::datapath_line, 0, "CFG_ID_DATAPATH_MODE", "0x07"}));

} // namespace
