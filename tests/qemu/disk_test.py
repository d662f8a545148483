#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""The disk boots: the configuration file on ext4 on a virtio disk, or on UBIFS or
JFFS2 on the NOR flash of qemu's virt machine (--fs).

  disk_test.py cases ...        writes through a link, on a full and a read-only
                                file system, through a link the kernel refuses
  disk_test.py cuts COUNT ...   COUNT power cuts during writes, then cuts with a
                                disk that ignores flushes, which must damage files
                                (the control).  ext4's disk is behind nbdkit's
                                cache filter (a volatile write cache that reaches
                                the image only on a flush).  The flash writes each
                                program and erase to its image as it happens; its
                                control is the same cache filter ignoring flushes,
                                so what the boot wrote is lost at the cut.

The guest side is tests/qemu/disk-init and the writer module tests/qemu/writer;
the machine and its disks are disk_machine.py, the cases disk_cases.py, the cuts
disk_cuts.py.  Every check that fails prints a line, and the run prints its
result; the exit status is 1 when any check failed.
"""
import argparse
import os
import signal
import sys
import time

import guest_log
from disk_cases import run_cases
from disk_cuts import run_cuts, summary
from disk_machine import FLASH_FS, LIVE


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["cases", "cuts"])
    p.add_argument("count", nargs="?", type=int, default=4)
    p.add_argument("--control", type=int, default=2,
                   help="cuts with the disk that ignores flushes")
    p.add_argument("--qemu", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--console", required=True)
    p.add_argument("--append", default="", help="the machine's own kernel parameters")
    p.add_argument("--disk-device", required=True)
    p.add_argument("--fs", choices=["ext4"] + list(FLASH_FS), default="ext4")
    p.add_argument("--dtb", help="the device tree with the flash partition (UBIFS, JFFS2)")
    p.add_argument("--kernel", required=True)
    p.add_argument("--initrd", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--summary", help="a file to add the result line to, without the time")
    p.add_argument("--window", type=float, default=1.0,
                   help="the cut comes at a random moment this many seconds after the "
                   "first write began")
    p.add_argument("--aimed", action="store_true",
                   help="cut at the rename, the folder flush and the file flush of a write "
                   "in turn, and every fourth cut at a random moment")
    args = p.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        return run(args)
    finally:
        for proc in LIVE:
            proc.kill()


def print_failure(what, detail):
    print(f"FAIL {what}" + (f": {detail}" if detail else ""), flush=True)


def run(args):
    os.makedirs(args.work, exist_ok=True)
    checks = guest_log.Checks(report=print_failure)
    start = time.time()
    figures = ""
    if args.what == "cases":
        run_cases(args, checks)
    else:
        flash = args.fs in FLASH_FS
        results = run_cuts(args, checks, args.count, "writeback", "writeback")
        damaged, figures = summary("power cuts (flash written as it is programmed)" if flash else
                                   "power cuts (volatile write cache)", results, args.fs)
        checks.check(damaged == 0, "power cuts: no file damaged",
                     "; ".join(f"{r['phase']}" for r in results if r["damaged"]))
        checks.check(all(r["fsck"] == 0 for r in results),
                     "power cuts: e2fsck clean after every journal replay",
                     "; ".join(r.get("fsck_report", "") for r in results if r["fsck"]))
        checks.check(not any(r["fs_errors"] for r in results),
                     f"power cuts: no {args.fs} error and no kernel warning at the next mount",
                     "; ".join("; ".join(r["fs_errors"]) for r in results if r["fs_errors"]))
        if args.control:
            results = run_cuts(args, checks, args.control, "unsafe", "unsafe")
            damaged, _ = summary("control cuts (flushes ignored, the boot's writes lost)" if flash
                                 else "control cuts (flushes ignored)", results, args.fs)
            checks.check(damaged > 0, "control: a disk that ignores flushes damages files")
            figures += f", control {damaged} of {len(results)} damaged"
        figures += "; "
    result = f"{args.fs} {args.what}: {figures}{checks.passed} checks passed, {checks.failed} failed"
    print(f"disk-test {result}; {time.time() - start:.0f} s")
    if args.summary:
        with open(args.summary, "a") as f:
            f.write(result + "\n")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
