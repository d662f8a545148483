# SPDX-License-Identifier: GPL-2.0-only
"""One state of the disk as the board finds it after the power came back: the
journal replayed and the file system repaired (`e2fsck -fy` on the state's copy),
then each folder's listing and configuration file read with debugfs; and the
judgement of what was found against the writes that had begun and returned by
the state's point."""
import os
import re
import subprocess
from dataclasses import dataclass

FILE = "scfg.txt"
LOCK = FILE + ".lock"  # the writers' lock, made by the first write and left there
LEFTOVER = re.compile(r"^scfg\.txt\.tmp")
# ext4 keeps the superblock's free counts up to date lazily, outside the journal:
# after a cut e2fsck always recounts them, and that is no damage.
BENIGN = re.compile(r"^Free (blocks|inodes) count wrong \(\d+, counted=\d+\)\.$")


def file_folder(op):
    """Where an op's file is, from the file system's root: the link's target for
    the write through a link."""
    return f"{op}/flash" if op.endswith("-link") else op


@dataclass
class Found:
    fsck_status: int
    repairs: list  # what e2fsck fixed beyond the journal's replay
    files: dict  # op -> the file's bytes, or None
    listings: dict  # op -> names in the file's folder
    links: dict  # op (a link's) -> the mode of its folder's scfg.txt


def look(image, ops, work):
    """e2fsck -fy on `image` (changed in place), then debugfs: what the board finds."""
    fsck = subprocess.run(["e2fsck", "-fy", image], capture_output=True, text=True)
    repairs, before = [], ""
    for line in fsck.stdout.splitlines():
        if line.endswith("? yes"):
            problem = line if len(line) > len("Fix? yes") + 2 else before
            if not BENIGN.match(problem):
                repairs.append(problem)
        if line.strip():
            before = line
    commands, outs = [], {}
    for op in ops:
        folder = file_folder(op)
        out = os.path.join(work, op.replace("/", "_") + ".out")
        if os.path.exists(out):
            os.unlink(out)
        outs[op] = out
        commands.append(f"ls -p /{folder}")
        commands.append(f"dump /{folder}/{FILE} {out}")
        if folder != op:
            commands.append(f"ls -p /{op}")
    script = os.path.join(work, "debugfs.cmd")
    with open(script, "w") as f:
        f.write("\n".join(commands) + "\n")
    shown = subprocess.run(["debugfs", "-f", script, image], capture_output=True,
                           text=True).stdout
    listings, modes, current = {}, {}, None
    for line in shown.splitlines():
        if line.startswith("debugfs: "):
            current = line.split()[-1].lstrip("/") if line.startswith("debugfs: ls") else None
            if current is not None:
                listings[current] = []
        elif current is not None and line.startswith("/"):
            parts = line.split("/")
            if len(parts) > 5 and parts[5] not in (".", ".."):
                listings[current].append(parts[5])
                modes[(current, parts[5])] = parts[2]
    files, folder_names, links = {}, {}, {}
    for op in ops:
        folder = file_folder(op)
        data = None
        if os.path.exists(outs[op]):
            with open(outs[op], "rb") as f:
                data = f.read()
            os.unlink(outs[op])
        files[op] = data
        folder_names[op] = sorted(listings.get(folder, []))
        if folder != op:
            links[op] = (sorted(listings.get(op, [])), modes.get((op, FILE)))
    return Found(fsck.returncode, repairs, files, folder_names, links)


def verdict(found, op, old, new, begun, returned, loaded):
    """"ok", "stale" (the file as before a write that had returned) or "damaged",
    with why; for "ok", what differs from the old or new bytes though it loads the
    same.  `loaded(data)` is what the store loads from a file's bytes (None for no
    file), or None where it refuses a line."""
    data = found.files[op]
    names = found.listings[op]
    others = [n for n in names if n != FILE and not (begun and n == LOCK)]
    leftovers = [n for n in others if LEFTOVER.match(n)]
    if op in found.links:
        names_up, mode = found.links[op]
        if names_up != ["flash", FILE] or not (mode or "").startswith("120"):
            return "damaged", f"the link's folder holds {names_up}, {FILE} of mode {mode}"
    if len(leftovers) != len(others) or len(leftovers) > (1 if begun else 0):
        return "damaged", f"the folder holds {names}"
    if data is not None and FILE not in names:
        return "damaged", "the file read but not listed"
    note = ""
    if data == new:
        which = "new"
    elif data == old:
        which = "old"
    else:
        content = loaded(data)
        if content is None:
            return "damaged", describe(data, old, new) + ", with lines the store refuses"
        which = "new" if content == loaded(new) else "old" if content == loaded(old) else None
        if which is None:
            return "damaged", describe(data, old, new)
        note = f"{describe(data, old, new)}, which loads as the {which} one"
    if returned:
        if which == "new":
            return "ok", note
        return "stale", "the file as before the write, which had returned"
    if which == "old" or begun:
        return "ok", note
    return "damaged", "the new file before the write began"


def describe(data, old, new):
    if data is None:
        return "no file"
    if not data:
        return "an empty file" + (" where there was none" if old is None else "")
    return f"a file of {len(data)} bytes that is neither the old ({len(old or b'')}) nor the new ({len(new)})"
