#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Ratios of the kernel benchmark's guest log (bench-test): the store's reads
against an open-addressing table of hashlen_string hashes (the targets), the
kernel's hash table and a copy behind a call, and start-up with the
complete configuration file against start-up without one.  Emulation bends
absolute times, so only ratios are printed, each the fastest of its rounds; the
guest's targets are stated beside them.  The figures are read from the guest's
kernel log (dmesg -r), where bench-init's markers sit among the modules' lines in
the order they happened.  Exits 1 when the log lacks a figure (the guest's
benchmark failed) or holds a warning of the kernel's from init's start on, not
when a target is missed: timings are for reading, never a pass or fail of the
test."""
import re
import sys
from pathlib import Path

import guest_log

STAMP = re.compile(r"^\[\s*(\d+\.\d+)\] (.*)$")

# measure, baseline, target (None: stated only)
RATIOS = [
    ("name_read", "open_table_read", 0.6),
    ("cfg_id_name_read", "open_table_read", None),
    ("number_read", "open_table_read", 0.4),
    ("name_read", "hash_table_read", None),
    ("name_read", "hashlen_table_read", None),
    ("number_read", "hash_table_read", None),
    ("tlv_get", "item_length_copy_call", None),
    ("tlv_get", "hash_table_read", None),
]


def main():
    serial, lines, summary = sys.argv[1], sys.argv[2], sys.argv[3]
    times = {}
    startups = {"with file": [], "without file": []}
    kind = None
    start = None
    sections, _ = guest_log.parse_sections(Path(serial).read_text(encoding="utf-8", errors="replace"))
    records = []
    for facility, level, stamped in guest_log.records(sections.get("dmesg", [])):
        m = STAMP.match(stamped)
        if m:
            records.append((facility, level, float(m.group(1)), m.group(2)))
    first = next((i for i, r in enumerate(records) if r[3].startswith("Run /init as init")), 0)
    warnings = guest_log.warnings([(f, lv, text) for f, lv, _, text in records[first:]])
    for _, _, stamp, text in records:
        if text.startswith("scfg-bench: start-up "):
            kind = text[len("scfg-bench: start-up "):]
        elif text == "scfg-bench: reads":
            kind = None
        elif text == "vuzarad: SCFG initialize start.":
            start = stamp
        elif text == "vuzarad: SCFG initialize done." and kind and start is not None:
            startups[kind].append(stamp - start)
            start = None
        else:
            b = re.match(r"scfg-bench: (\w+) (\d+)$", text)
            if b:
                times[b.group(1)] = int(b.group(2))

    if warnings:
        print("bench-test: the kernel warned:", *warnings, sep="\n  ", file=sys.stderr)
        return 1
    missing = [name for pair in RATIOS for name in pair[:2] if name not in times]
    if missing or not all(startups.values()):
        print("bench-test: the guest's log lacks figures:", ", ".join(sorted(set(missing))) or
              "start-up", file=sys.stderr)
        return 1
    print("bench-test: ratios in the guest (fastest of the rounds)")
    short = []
    for measure, baseline, target in RATIOS:
        ratio = times[measure] / times[baseline]
        if target is not None:
            short.append(f"{measure.split('_')[0]} {ratio:.2f}")
        verdict = "stated" if target is None else \
            f"target <= {target}: {'met' if ratio <= target else 'NOT met'}"
        print(f"  {measure} / {baseline} = {ratio:.2f} ({verdict})")
    with_file, without = min(startups["with file"]), min(startups["without file"])
    # Start-up without a file can finish within one tick of the log's clock.
    ratio = f"{with_file / without:.2f}" if without > 0 else \
        f"{with_file * 1e6:.0f} us / below the log's resolution"
    print(f"  start-up with the {lines}-line file / without a file = {ratio}"
          f" (fastest of {len(startups['with file'])} each; stated)")
    # One line for kernel-test's summary: the ratios that have a target.
    with open(summary, "w", encoding="utf-8") as out:
        out.write("reads / open table: " + ", ".join(short) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
