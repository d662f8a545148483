#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Finds the debug kernel's reports in a serial log.

KASAN, KFENCE, UBSAN, lockdep, the atomic-sleep check, kmemleak's scan result,
the slab and page debuggers, WARN and BUG, oopses and panics: each starts with a
line that one of REPORT_STARTS matches.  Each report is printed with the lines
that follow it, up to CONTEXT of them, so the kernel's own words explain it.

    kernel_reports.py SERIAL_LOG    exit status 1 when there is any report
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


def main():
    text = open(sys.argv[1], encoding="latin-1").read()
    found = reports(text)
    for report in found:
        print(f"kernel report:\n{report}\n", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
