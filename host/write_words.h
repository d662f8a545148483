// SPDX-License-Identifier: GPL-2.0-only
// A write's failure to reach the file, in the words that the tool and libvuzarad
// both give.
#pragma once

#include <string>

#include "core/access/write.h"
#include "core/file/file_error.h"

// "PATH WORDS: the system's reason" of a file that did not take a change ("board.txt
// cannot be rewritten: Read-only file system"); without a path, the words alone
// first; without a reason, no colon.
std::string file_failure_words(const std::string &path, const char *words, file_status reason);

// "CFG_ID_NAME was not saved to the file (REASON)" for a write whose value was
// stored but whose file was not rewritten; the path is the store's file when the
// failure was about it.
std::string not_saved_words(const write_outcome &outcome);
