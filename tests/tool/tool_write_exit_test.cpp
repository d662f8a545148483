// SPDX-License-Identifier: GPL-2.0-only
// The exit status of one set of several writes: a refused write outweighs one that
// was stored but not saved, whichever comes first.  Since every value is checked
// before the first write, no run of the tool refuses one pair at the write and
// leaves another unsaved; the rule stands for the day one does.
#include <gtest/gtest.h>

#include "tool/command.h"
#include "tool/text/write_report.h"

namespace {

TEST(ToolWriteExit, RefusalOutweighsAnUnsavedWriteInEitherOrder)
{
    const struct {
        int so_far, next, combined;
    } cases[] = {
        {exit_ok, exit_ok, exit_ok},
        {exit_ok, exit_kept_in_memory, exit_kept_in_memory},
        {exit_ok, exit_failed, exit_failed},
        {exit_kept_in_memory, exit_ok, exit_kept_in_memory},
        {exit_kept_in_memory, exit_failed, exit_failed},
        {exit_failed, exit_kept_in_memory, exit_failed},
        {exit_failed, exit_ok, exit_failed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(combined_exit(c.so_far, c.next), c.combined) << c.so_far << " then " << c.next;
}

} // namespace
