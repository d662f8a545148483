// SPDX-License-Identifier: GPL-2.0-only
#include "host/write_words.h"

#include "core/access/module_globals.h"
#include "core/registry/cfg_item.h"

std::string file_failure_words(const std::string &path, const char *words, file_status reason)
{
    std::string text = path.empty() ? words : path + " " + words;
    // The reason the module's warning gives too, from the same table.
    char spare[20];
    // A null text leaves out the colon too, so the result does not end in a bare separator.
    if (const char *system = file_error_text(reason, spare))
        text += std::string(": ") + system;
    return text;
}

// Call it only for an outcome whose item is set and whose file was not rewritten: the item's name
// is read without a test, and the sentence reports a failure whatever the outcome holds.
std::string not_saved_words(const write_outcome &outcome)
{
    // An empty path makes the reason start with the words themselves, so a failure that was not
    // about the file does not name it.
    const std::string reason = file_failure_words(outcome.about_file ? scfg_file : "",
                                                  outcome.file.words(), outcome.file.reason());
    return std::string("CFG_ID_") + outcome.item->name + " was not saved to the file (" + reason +
           ")";
}
