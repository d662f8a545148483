// SPDX-License-Identifier: GPL-2.0-only
#include "tool/text/help_format.h"

namespace {

// Where a continuation of the line starts: under the description of an option or
// command row ("  -v,--verbose   the whole ..."), else under the line's first
// character, or two further in for an indented line (an example).
size_t hanging_indent(const std::string &line)
{
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    const size_t gap = line.find("  ", first);
    if (gap != std::string::npos && gap < 40) {
        const size_t description = line.find_first_not_of(' ', gap);
        if (description != std::string::npos && description < 40)
            return description;
    }
    return first == 0 ? 0 : first + 2;
}

void wrap_line(const std::string &line, size_t width, std::string &out)
{
    if (line.size() <= width) {
        out += line + "\n";
        return;
    }
    const size_t indent = hanging_indent(line);
    std::string rest = line;
    bool first = true;
    while (rest.size() > width) {
        // The last blank that leaves the piece within the width, past the indentation.
        size_t cut = rest.rfind(' ', width);
        const size_t floor = first ? indent : indent + 1;
        if (cut == std::string::npos || cut < floor)
            cut = rest.find(' ', width); // a word longer than the room: it stands whole
        if (cut == std::string::npos)
            break;
        size_t end = cut;
        while (end > 0 && rest[end - 1] == ' ')
            --end;
        out += rest.substr(0, end) + "\n";
        const size_t next = rest.find_first_not_of(' ', cut);
        if (next == std::string::npos) {
            rest.clear();
            break;
        }
        rest = std::string(indent, ' ') + rest.substr(next);
        first = false;
    }
    if (!rest.empty())
        out += rest + "\n";
}

} // namespace

std::string wrap_lines(const std::string &text, size_t width)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            wrap_line(text.substr(start), width, out);
            out.pop_back(); // the text had no line feed there
            break;
        }
        wrap_line(text.substr(start, end - start), width, out);
        start = end + 1;
    }
    return out;
}

std::string wrapping_formatter::make_help(const CLI::App *app, std::string name,
                                          CLI::AppFormatMode mode) const
{
    return wrap_lines(CLI::Formatter::make_help(app, std::move(name), mode), width_);
}

std::string wrapping_formatter::make_option_usage(const CLI::Option *opt) const
{
    if (opt->get_expected_max() >= CLI::detail::expected_max_vector_size ||
        opt->get_expected_max() <= 1)
        return CLI::Formatter::make_option_usage(opt);
    const std::string name = make_option_name(opt, true);
    return opt->get_required() ? name : "[" + name + "]";
}

