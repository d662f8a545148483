// SPDX-License-Identifier: GPL-2.0-only
// Runs the built vuzarad tool as a user would: in a folder of its own, with its
// standard output, standard error and exit status captured.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace test_support {

struct tool_result {
    int status = -1; // the exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;

    // Standard error as lines, without their line feeds.
    std::vector<std::string> err_lines() const { return split(err); }
    std::vector<std::string> out_lines() const { return split(out); }

    static std::vector<std::string> split(const std::string &text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

// The program `words[0]` with its arguments, run with `dir` as its working folder
// and standard input from `stdin_from` (/dev/null when empty); its standard output
// goes to `stdout_to` instead when that is given (and is then not captured).
inline tool_result run_program(const std::string &dir, std::vector<std::string> words,
                               const std::string &stdout_to = "",
                               const std::string &stdin_from = "")
{
    temp_dir capture;
    const std::string out_path = stdout_to.empty() ? capture.file("stdout") : stdout_to;
    const std::string err_path = capture.file("stderr");
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open(stdin_from.empty() ? "/dev/null" : stdin_from.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    tool_result result;
    int wait_status = 0;
    if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    if (stdout_to.empty())
        result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

// `vuzarad args...` run with `dir` as its working folder, as run_program runs it.
inline tool_result run_tool(const std::string &dir, const std::vector<std::string> &args,
                            const std::string &stdout_to = "", const std::string &stdin_from = "")
{
    std::vector<std::string> words{VUZARAD_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    return run_program(dir, std::move(words), stdout_to, stdin_from);
}

// `vuzarad args...` with `input` coming through a pipe on its standard input, as
// from "cat FILE | vuzarad ...".
inline tool_result run_tool_piped(const std::string &dir, const std::vector<std::string> &args,
                                  const std::string &input)
{
    temp_dir feed;
    write_file(feed.file("input"), input);
    std::vector<std::string> words{"/bin/sh", "-c", "cat \"$0\" | exec \"$@\"",
                                   feed.file("input"), VUZARAD_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    return run_program(dir, std::move(words));
}

// `vuzarad args...` with its standard output on a terminal (a pseudo-terminal that
// passes bytes as they are): what reaches the terminal.
inline std::string run_tool_on_terminal(const std::string &dir, const std::vector<std::string> &args)
{
    std::vector<std::string> words{VUZARAD_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        termios raw{};
        if (tcgetattr(1, &raw) == 0) {
            cfmakeraw(&raw);
            (void)tcsetattr(1, TCSANOW, &raw);
        }
        const int none = open("/dev/null", O_WRONLY);
        if (none < 0 || dup2(none, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string shown;
    char block[4096];
    for (ssize_t got; child > 0 && (got = read(terminal, block, sizeof(block))) > 0;)
        shown.append(block, static_cast<size_t>(got));
    if (terminal >= 0)
        close(terminal);
    int wait_status = 0;
    if (child > 0)
        (void)waitpid(child, &wait_status, 0);
    return shown;
}

// A temporary folder in which the tool runs; files are named relative to it.
class tool_test : public ::testing::Test {
protected:
    tool_result run(const std::vector<std::string> &args) { return run_tool(dir_.path(), args); }
    // The same with `input` as its standard input (a file).
    tool_result run_with_input(const std::vector<std::string> &args, const std::string &input)
    {
        put("stdin.txt", input);
        return run_tool(dir_.path(), args, "", path("stdin.txt"));
    }
    std::string path(const std::string &name) const { return dir_.file(name); }
    void put(const std::string &name, const std::string &bytes) const
    {
        write_file(dir_.file(name), bytes);
    }
    std::string contents(const std::string &name) const { return read_file(dir_.file(name)); }

    temp_dir dir_;
};

} // namespace test_support
