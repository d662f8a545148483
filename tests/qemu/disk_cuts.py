# SPDX-License-Identifier: GPL-2.0-only
"""The power cuts of the disk boots: each boot writes in a loop until the host
kills its machine and the disk's volatile cache with it, at a step of a write that
the console shows or at a random moment; the next boot shows the file as the cut
left it, which must hold the values of the writes before one that was under way.
The control's disk ignores flushes, and its cuts must damage a file.
"""
import os
import random
import re
import shutil
import subprocess
import threading
import time

from disk_machine import (FLASH_FS, HERE, LIVE, START_FILE, FileDisk, Machine, NbdDisk, Waker,
                          disk_lines, file_bytes, fs_errors, fsck_clean, make_image)


def writer_items():
    """The writer's item lists, read from its source: one definition for both."""
    with open(os.path.join(HERE, "writer", "scfg_writer.c")) as f:
        source = f.read()

    def array(name):
        body = re.search(name + r"\[\d+\] = \{(.*?)\};", source, re.S).group(1)
        return re.findall(r'"([A-Z0-9_]+)"', body)

    return array("core_items"), array("fresh_items")


CORE, FRESH = writer_items()


def planned_write(boot, n):
    item = CORE[n % 4] if n % 4 < 3 else FRESH[(boot * 7 + n // 4) % len(FRESH)]
    return item, boot * 1000000 + n + 1



PHASES = ["idle", "reading", "create and unlink", "writing", "flush of the temporary file",
          "rename", "folder flush"]


def phase_at_cut(lines):
    """The step of the write that the last console lines before the cut show."""
    phase = "idle"
    for l in lines:
        if l.startswith("scfg-writer: start "):
            phase = "reading"
        elif l.startswith("scfg-writer: done "):
            phase = "idle"
        elif l.startswith("scfg-writer: @ "):
            call = l.split()[-1]
            if call in ("ax_file_close", "ax_file_unlock", "ax_folder_close"):
                continue
            if call in ("ax_file_unlink_at", "ax_file_create_temp_at",
                        "ax_file_remove_leftovers_at", "ax_file_set_owner"):
                phase = "create and unlink"
            elif call == "ax_file_write":
                phase = "writing"
            elif call == "ax_file_sync":
                phase = "flush of the temporary file"
            elif call == "ax_file_rename_at":
                phase = "rename"
            elif call == "ax_folder_sync":
                phase = "folder flush"
            elif phase != "idle":
                phase = "reading"
    return phase



AIMS = ["ax_file_rename_at", "ax_folder_sync", "ax_file_sync", None]


def cut_boot(machine, disk, boot, rng, window, aim, log):
    """Boots in cut mode and cuts the power: at a random moment up to `window`
    seconds after the writer announced its first write, or, when `aim` names a
    call of the file layer, as soon as the console shows that call of a write a
    few writes in.  On flash the writer holds the machine at the first or second
    flash operation from that call on (its stall), since a call ends on JFFS2
    before the console line of its start reaches the host; should the call make
    fewer, the stall comes at a later step's.  The console lines up to the cut,
    and whether the writer ran."""
    writes_first = rng.randint(2, 20)
    stall = aim and machine.args.fs in FLASH_FS
    # The first flash operation of the call, or the second.
    append = f" vuzarad.stall={aim},{writes_first},{rng.randint(0, 1)}" if stall else ""
    proc = subprocess.Popen(machine.command(disk.drive(), "cut", boot, append),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    LIVE.append(proc)
    Waker(proc)
    lines = []
    started = threading.Event()
    aimed = threading.Event()

    def reader():
        done = 0
        for raw in proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            lines.append(line)
            if line.startswith("scfg-writer: start 0 "):
                started.set()
            elif line.startswith("scfg-writer: done "):
                done += 1
            elif line.startswith("scfg-writer: stall "):
                aimed.set()
            elif aim and not stall and done >= writes_first and line == "scfg-writer: @ " + aim:
                aimed.set()

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    if started.wait(240):
        if aim:
            aimed.wait(60)
            time.sleep(rng.uniform(0, 0.002))
        else:
            time.sleep(rng.uniform(0, window))
    elif proc.poll() is None:
        lines.append("(the writer did not start within 240 s)")
    # The cut: the machine and its disk's volatile cache go at once.
    proc.kill()
    disk.kill()
    proc.wait()
    LIVE.remove(proc)
    thread.join(5)
    with open(log, "w") as f:
        f.write("\n".join(lines) + "\n")
    return lines, started.is_set()


def dump_values(tool, data, work):
    """Every item's value as the host tool loads the file, or None when the file is
    missing."""
    if data is None:
        return None
    path = os.path.join(work, "dump.txt")
    with open(path, "wb") as f:
        f.write(data)
    r = subprocess.run([tool, f"scfg_file={path}", "dump"], capture_output=True, text=True)
    values = {}
    for line in r.stdout.splitlines():
        m = re.match(r"\S+\s+CFG_ID_(\S+)\s+= (.*);$", line)
        if m:
            values[m.group(1)] = m.group(2)
    return values


def int_text(value):
    return "0x%08x" % value


def run_cuts(args, checks, count, cache, label):
    """`count` cuts with the cache filter in mode `cache`: per-cut results."""
    machine = Machine(args)
    work = os.path.join(args.work, label)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "config.img")
    make_image(image, {"scfg.txt": START_FILE}, {}, args.fs)
    rng = random.Random(args.seed)
    results = []
    previous = None  # (values before the loop, planned writes, done count, start count, phase)
    for boot in range(count + 1):
        if args.fs in FLASH_FS and cache == "writeback":
            disk = FileDisk(image)
        else:
            disk = NbdDisk(image, cache, work, boot)
        log = os.path.join(work, f"boot{boot}.log")
        if boot < count:
            aim = AIMS[boot % len(AIMS)] if args.aimed else None
            lines, started = cut_boot(machine, disk, boot, rng, args.window, aim, log)
        else:
            lines = machine.boot_once_more_if_stalled(disk.drive(), "check", boot, log,
                                                      f"{label}: the check boot")
            disk.stop()
            started = True
        out = disk_lines(lines)
        data, _ = file_bytes(out, "file")
        leftover, _ = file_bytes(out, "leftover")
        values = dump_values(args.tool, data, work)
        load = lines[next((i for i, l in enumerate(lines) if l.startswith("disk: leftover")), 0):]
        load = load[:next((i for i, l in enumerate(load) if l.startswith("disk: loop")), len(load))]
        refused = [l for l in load if re.search(r"parse failed|Unknown cfg|load .* failed", l)]
        # The mount after the cut, the file's check and its load.
        mounted = lines[:next((i for i, l in enumerate(lines) if l.startswith("disk: loop")),
                              len(lines))]
        if previous is not None:
            before, boot_before, done, starts, phase = previous
            # The file must hold the values after writes 0..j-1 of the cut boot, for one
            # j from the writes that returned to those begun (and one the console may
            # not have shown).
            damaged = True
            if values is not None:
                for j in range(done, starts + 2):
                    expected = dict(before)
                    for n in range(j):
                        item, v = planned_write(boot_before, n)
                        expected[item] = int_text(v)
                    if expected == values:
                        damaged = False
                        break
            results.append({"phase": phase, "damaged": damaged or bool(refused),
                            "leftover": leftover is not None,
                            "complete_leftover": leftover is not None and
                            dump_values(args.tool, leftover, work) is not None and
                            leftover.endswith(b"\n") and b"CFG_ID_" in leftover,
                            "missing": values is None, "refused": len(refused),
                            "fs_errors": fs_errors(mounted)})
            status, report = fsck_clean(image, work, args.fs) if boot < count else (0, "")
            results[-1]["fsck"] = status
            if status != 0:
                results[-1]["fsck_report"] = report
        if boot < count:
            if not checks.check(started, f"{label}: boot {boot} started its writes",
                                "; ".join(lines[-15:])):
                return results
            done = sum(1 for l in lines if l.startswith("scfg-writer: done "))
            starts = sum(1 for l in lines if l.startswith("scfg-writer: start "))
            # The leftover of the previous cut is replaced by this boot's first write.
            # The cut may come before the writer's line about it is whole.
            said = [l for l in lines if re.fullmatch(r"scfg-writer: leftover \d", l)]
            if done and leftover is not None and said:
                checks.check(said == ["scfg-writer: leftover 0"],
                             f"{label}: boot {boot}: the first write replaced the leftover",
                             said[0])
            previous = (values or {}, boot, done, starts, phase_at_cut(lines))
        else:
            checks.check("done" in out, f"{label}: the last check boot finished",
                         "; ".join(lines[-15:]))
            if args.fs == "ext4":
                status, report = fsck_clean(image, work)
                checks.check(status == 0, f"{label}: e2fsck after the last boot", report)
    return results


def summary(label, results, fs):
    """Prints the figures of a run of cuts: the damaged files and the steps hit."""
    phases = {p: 0 for p in PHASES}
    for r in results:
        phases[r["phase"]] += 1
    damaged = sum(r["damaged"] for r in results)
    hit = ", ".join(f"{p} {n}" for p, n in phases.items() if n)
    print(f"{label}: {len(results)} cuts, {damaged} damaged files; the cuts hit: {hit}")
    print(f"{label}: a leftover scfg.txt.tmp-* after {sum(r['leftover'] for r in results)} cuts "
          f"({sum(r['complete_leftover'] for r in results)} complete), the file missing after "
          f"{sum(r['missing'] for r in results)}, {sum(r['refused'] for r in results)} lines "
          f"refused at the next load, " +
          (f"e2fsck not clean after {sum(r['fsck'] != 0 for r in results)}" if fs == "ext4" else
           f"{fs} errors or kernel warnings at the next mount after "
           f"{sum(bool(r['fs_errors']) for r in results)}"))
    return damaged, f"{len(results)} cuts, {damaged} damaged ({hit})"

