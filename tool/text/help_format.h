// SPDX-License-Identifier: GPL-2.0-only
// The help as CLI11 lays it out, wrapped to fit an 80-column terminal.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

// CLI11's own layout, every line longer than `width` broken at blanks: a
// paragraph's further lines keep its indentation, an option's or command's go
// under its description.
class wrapping_formatter : public CLI::Formatter {
public:
    explicit wrapping_formatter(size_t width = 80) : width_(width) {}
    std::string make_help(const CLI::App *app, std::string name,
                          CLI::AppFormatMode mode) const override;
    // A positional of a fixed few words shows by its name alone ("[A B]").
    std::string make_option_usage(const CLI::Option *opt) const override;

private:
    size_t width_;
};

// `text` with each line longer than `width` broken at blanks, as above.
std::string wrap_lines(const std::string &text, size_t width);
