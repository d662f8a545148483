// SPDX-License-Identifier: GPL-2.0-only
// Inputs on which the fuzz targets (tests/fuzz) once found a fault, kept as ordinary
// tests so the fault stays fixed under every build of the suite.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

using namespace std::string_literals;
using test_support::datapath_line;
using test_support::value_of;

class FuzzFindings : public test_support::started_store {};

// The search for the item's line compared the "CFG_ID_" prefix over seven bytes of
// every name, also of a shorter one at the very end of the file's text, and so read
// past the text's block.  Such a line names no item: the item's line is appended.
TEST_F(FuzzFindings, AShortNameAtTheEndOfTheFile)
{
    for (const std::string &last : {"CHAR = 5;"s, "CHAR A = 5;"s, "CHAR CFG_ID = 5;"s}) {
        SCOPED_TRACE(last);
        const std::string old = "INT CFG_ID_BATTERY_BACKUP = 0x2;\n" + last;
        start(old);
        ASSERT_EQ(write_datapath_mode(7), SCFG_OK);
        EXPECT_EQ(file(), old + "\n" + datapath_line + "\n");
        start_again();
        EXPECT_EQ(value_of("DATAPATH_MODE"), "\x07");
    }
}

} // namespace
