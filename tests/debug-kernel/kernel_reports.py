#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Finds the debug kernel's reports in a serial log.

KASAN, KFENCE, UBSAN, lockdep, the atomic-sleep check, kmemleak's scan result,
the slab and page debuggers, WARN and BUG, oopses and panics: each starts with a
line that one of REPORT_STARTS matches.  Each report is printed with the lines
that follow it, up to CONTEXT of them, so the kernel's own words explain it.

    kernel_reports.py SERIAL_LOG    exit status 1 when there is any report
    kernel_reports.py --expect-atomic-write SERIAL_LOG
        exit status 1 unless there is exactly one report, the atomic-sleep check's
        for the store's might_sleep() (kernel/might_sleep.c, the site that its
        first line names), for a write made from atomic context on purpose
"""

import re
import sys

REPORT_STARTS = re.compile(
    r"BUG: "  # KASAN, KFENCE, sleeping in atomic context, spinlock and RCU checks
    r"|BUG \S+ \("  # the slab debugger: "BUG kmalloc-64 (Tainted: ...): Poison overwritten"
    r"|kernel BUG at"
    r"|WARNING: "  # WARN_ON, lockdep's reports, suspicious RCU usage
    r"|UBSAN: "
    r"|INFO: (possible|trying to register|task .* blocked)"  # lockdep, hung tasks
    r"|DEBUG_LOCKS_WARN_ON"
    r"|kmemleak: \d+ new suspected memory leaks"
    r"|pagealloc: (memory corruption|single bit error)"
    r"|Unable to handle kernel"
    r"|Internal error:"
    r"|Oops"
    r"|Kernel panic"
)
CONTEXT = 40


def reports(text):
    """Each report: its first line and the lines after it, as one text."""
    lines = text.replace("\r", "").split("\n")
    found, i = [], 0
    while i < len(lines):
        if REPORT_STARTS.search(lines[i]):
            found.append("\n".join(lines[i:i + CONTEXT]))
            i += CONTEXT
        else:
            i += 1
    return found


ATOMIC_SLEEP = "BUG: sleeping function called from invalid context"


def main():
    expect_atomic = sys.argv[1] == "--expect-atomic-write"
    text = open(sys.argv[-1], encoding="latin-1").read()
    found = reports(text)
    if expect_atomic:
        first = found[0].split("\n")[0] if len(found) == 1 else ""
        if ATOMIC_SLEEP in first and "might_sleep.c:" in first:
            print("debug-kernel: the write from atomic context is reported by might_sleep()",
                  file=sys.stderr)
            return 0
        print(f"debug-kernel: FAIL expected one report, '{ATOMIC_SLEEP}' at "
              f"the store's might_sleep.c, for the write from atomic context; found {len(found)}:",
              file=sys.stderr)
    for report in found:
        print(f"kernel report:\n{report}\n", file=sys.stderr)
    return 1 if found or expect_atomic else 0


if __name__ == "__main__":
    sys.exit(main())
