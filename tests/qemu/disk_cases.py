# SPDX-License-Identifier: GPL-2.0-only
"""The cases boot of the disk boots: writes through a link, on a full and on a
read-only file system, by two writers at once, through links that dangle, loop or
that the kernel refuses to follow, and at a FIFO or a device node; each checked
against the host tool's rewrite of the same file.
"""
import os
import re
import subprocess

from disk_moves import check_moves
from disk_machine import START_FILE, EndedBoot, Machine, field, file_bytes, fsck_clean, make_image


def run_cases(args, checks):
    machine = Machine(args)
    image = os.path.join(args.work, "cases.img")
    def make_cases_image():
        make_image(image, {"flash/scfg.txt": START_FILE}, {"scfg.txt": "flash/scfg.txt"},
                   args.fs)

    make_cases_image()
    # What mke2fs makes beside the files.
    made = "lost+found " if args.fs == "ext4" else ""
    log = os.path.join(args.work, "cases.log")
    lines = machine.boot_once_more_if_stalled(f"file={image}", "cases", 0, log, "cases",
                                              remake=make_cases_image)
    boot = EndedBoot(lines)
    out = boot.out
    if not checks.check("done" in out, "cases: the guest finished", "; ".join(lines[-20:])):
        return
    section = boot.section

    def kept(lines):
        """The store's warnings of a value kept in memory, without the module's name."""
        return [l.split("vuzarad: ", 1)[-1] for l in lines if "is kept in memory only" in l]

    # The expected file: the host tool's rewrite of the same file.
    expected = os.path.join(args.work, "expected.txt")
    with open(expected, "wb") as f:
        f.write(START_FILE)
    subprocess.run([args.tool, f"scfg_file={expected}", "write", "BATTERY_BACKUP", "05000000"],
                   check=True, capture_output=True)
    with open(expected, "rb") as f:
        linked = f.read()
    # Through the link: the file it names is rewritten, the link stays.
    checks.check(field(out, "link") == "flash/scfg.txt", "cases: the link as made",
                 field(out, "link"))
    checks.check(field(out, "link-after") == "flash/scfg.txt", "cases: the link stays",
                 field(out, "link-after"))
    target, attrs = file_bytes(out, "target")
    checks.check(target == linked, "cases: the link's target holds the new line", repr(target))
    checks.check(attrs == "664 1234 4321", "cases: the target keeps mode, owner and group",
                 attrs)
    checks.check(field(out, "config") == f"flash {made}scfg.txt ",
                 "cases: nothing new beside the link", field(out, "config"))
    # The writers' lock file stays beside the file it guards; nothing else does.
    checks.check(field(out, "flash") == "scfg.txt scfg.txt.lock ",
                 "cases: no temporary file beside the target",
                 field(out, "flash"))
    write = [l for l in section("link ", "link-after") if "scfg-writer: write" in l]
    checks.check(write == ["scfg-writer: write BATTERY_BACKUP 5 => 0, reads 0 5"],
                 "cases: the write through the link", repr(write))

    # Full and read-only: SCFG_OK, the value in memory, the old file whole and
    # loadable, the reason in the warning, no temporary file.
    free, landed = (field(out, "full") or " ").split(" ")
    # df counts what UBIFS's budget and JFFS2's reserve for its garbage collection
    # keep back.
    checks.check(landed == "0" and (free == "0" or args.fs != "ext4"),
                 "cases: the file system is full", field(out, "full"))
    checks.check(field(out, "readonly") == "ro", "cases: the file system is read-only",
                 field(out, "readonly"))
    for name, value, marker, next_marker, after, reason in (
            ("full", 6, "full ", "full-target", "readonly", "No space left on device"),
            ("ro", 7, "readonly", "ro-target", "ro-reloaded", "Read-only file system")):
        lines_ = section(marker, next_marker)
        write = [l for l in lines_ if "scfg-writer: write" in l]
        checks.check(write == [f"scfg-writer: write BATTERY_BACKUP {value} => 0, reads 0 {value}"],
                     f"cases: {name}: SCFG_OK and the value in memory", repr(write))
        checks.check(kept(lines_) == [f"ax-scfg: /config/scfg.txt cannot be rewritten: {reason}; "
                                      "CFG_ID_BATTERY_BACKUP is kept in memory only"],
                     f"cases: {name}: the warning names the reason", repr(kept(lines_)))
        target, _ = file_bytes(out, f"{name}-target")
        checks.check(target == linked, f"cases: {name}: the old file is intact", repr(target))
        checks.check(field(out, f"{name}-flash") == "scfg.txt scfg.txt.lock ",
                     f"cases: {name}: no temporary file is left", field(out, f"{name}-flash"))
        reload = section(f"{name}-flash", after)
        reads = [l for l in reload if "scfg-writer: read" in l]
        checks.check(reads == ["scfg-writer: read BATTERY_BACKUP => 0 5"],
                     f"cases: {name}: the old file loads", repr(reads))
        refused = [l for l in reload if re.search(r"parse failed|Unknown cfg|load .* failed", l)]
        checks.check(not refused, f"cases: {name}: no line refused at the load", repr(refused))

    # Writers at once: the module's thread and the board's tool, each value in the
    # file, every line of the file before them kept, no temporary file left.
    if field(out, "race-skipped") is None:
        lines_ = section("race-start", "race-end")
        race = [l for l in lines_ if "scfg-writer: race" in l]
        checks.check(race == ["scfg-writer: race GPON_REMOTE_DEBUG 150 => 0 failed, last read 150"],
                     "race: every write of the module returned SCFG_OK", repr(race))
        checks.check(not kept(lines_), "race: no write kept in memory only", repr(kept(lines_)))
        checks.check(field(out, "race-tool") == "0 30 0",
                     "race: every set of the tool exited 0 and said nothing",
                     field(out, "race-tool"))
        target, _ = file_bytes(out, "race-target")
        text = (target or b"").decode("latin-1")
        values = {m.group(1): int(m.group(2), 16) for m in
                  re.finditer(r"CFG_ID_(\w+) *= *0x([0-9a-f]+);", text)}
        checks.check(values.get("GPON_REMOTE_DEBUG") == 150 and values.get("POTS_PORT_NUM") == 30,
                     "race: the last value of each writer is in the file", repr(values))
        kept_lines = [l for l in linked.decode("latin-1").splitlines()
                      if "CFG_ID_POTS_PORT_NUM" not in l and "CFG_ID_GPON_REMOTE_DEBUG" not in l]
        checks.check(all(l in text.splitlines() for l in kept_lines),
                     "race: every other line of the file is kept", repr(text))
        checks.check(field(out, "race-flash") == "scfg.txt scfg.txt.lock ",
                     "race: no temporary file is left",
                     field(out, "race-flash"))

    # A dangling link: the file it names is created with the line alone, owner only.
    lines_ = section("ro-reloaded", "dangling-after")
    checks.check(not kept(lines_), "cases: a write through a dangling link is saved",
                 repr(kept(lines_)))
    checks.check(field(out, "dangling-after") == "flash/new.txt", "cases: the dangling link stays",
                 field(out, "dangling-after"))
    target, attrs = file_bytes(out, "dangling-target")
    checks.check(target is not None and target.endswith(b" = 0x00000009;\n") and
                 target.count(b"\n") == 1, "cases: the file it names holds the line alone",
                 repr(target))
    checks.check(attrs is not None and attrs.startswith("600 "),
                 "cases: the new file is owner-only", attrs)
    # A loop: no file behind it, nothing written, nothing created.
    lines_ = section("dangling-target", "loop-after")
    checks.check(kept(lines_) == ["ax-scfg: /config/loop.txt cannot be read: "
                                  "Too many levels of symbolic links; "
                                  "CFG_ID_BATTERY_BACKUP is kept in memory only"],
                 "cases: a link loop cannot be read", repr(kept(lines_)))
    checks.check(field(out, "loop-config") == f"dangling.txt flash loop.txt {made}scfg.txt ",
                 "cases: nothing created beside the loop", field(out, "loop-config"))

    # A link the kernel refuses to follow: nothing is written through it.
    checks.check(field(out, "protected") == "1 refused",
                 "cases: the kernel refuses the other user's link", field(out, "protected"))
    lines_ = section("protected ", "protected-target")
    checks.check(kept(lines_) == ["ax-scfg: /config/shared/scfg.txt cannot be read: "
                                  "Permission denied; "
                                  "CFG_ID_BATTERY_BACKUP is kept in memory only"],
                 "cases: the store refuses it too", repr(kept(lines_)))
    target, _ = file_bytes(out, "protected-target")
    checks.check(target == linked, "cases: the refused link's target is unchanged", repr(target))
    checks.check(field(out, "shared") == "scfg.txt ", "cases: nothing created beside the link",
                 field(out, "shared"))

    # A FIFO, a link to a device node, another user's link in a folder anyone may
    # write: refused in words, at once, nothing replaced.
    lines_ = section("shared", "fifo-after")
    checks.check(kept(lines_) == ["ax-scfg: /config/fifo.txt cannot be read: not a regular file; "
                                  "CFG_ID_BATTERY_BACKUP is kept in memory only"],
                 "special: a FIFO is refused at once", repr(kept(lines_)))
    checks.check(field(out, "fifo-after") == "fifo", "special: the FIFO stays",
                 field(out, "fifo-after"))
    lines_ = section("fifo-after", "device-after")
    checks.check(kept(lines_) == ["ax-scfg: /config/device.txt cannot be read: not a regular "
                                  "file; CFG_ID_BATTERY_BACKUP is kept in memory only"],
                 "special: a link to a device node is refused", repr(kept(lines_)))
    checks.check(field(out, "device-after") == "character special file null",
                 "special: the device node and the link stay", field(out, "device-after"))
    lines_ = section("device-after", "special-end")
    checks.check(kept(lines_) == ["ax-scfg: /config/open/scfg.txt cannot be read: Permission "
                                  "denied; CFG_ID_BATTERY_BACKUP is kept in memory only"],
                 "special: another user's link in an open folder is not followed",
                 repr(kept(lines_)))
    target, _ = file_bytes(out, "open-target")
    checks.check(target == linked, "special: what that link names is unchanged", repr(target))

    if args.fs == "ext4":
        check_moves(checks, [text for _, _, text in boot.records])
        status, report = fsck_clean(image, args.work)
        checks.check(status == 0, "cases: e2fsck finds the file system clean", report)
    errors = boot.errors()
    checks.check(not errors, f"cases: no {args.fs} error and no kernel warning", repr(errors))

