# SPDX-License-Identifier: GPL-2.0-only
"""The checks of the disk boots' moves (tests/qemu/disk-init, moves): a user's
move made between two steps of the store's work, at every step in turn: a
driver's write of a file that is there, a write of a file that is not, and
start-up's read.  Root's own folder and file stay as they were and its file is
never read, no temporary file is left in either folder, and a write that the
store reports saved without a warning is in the file of the folder the write
reached (unless the move came after its rename).  The same moves made in a
loop against 300 writes leave root's folder as it was and no temporary file.
A hard link to root's file in
a folder others may write is refused, and a path through the links of /proc is
not followed."""

import re

MOVES = ("link", "folder", "file")
CALLS = {
    "write": "ax_folder_open ax_file_lock_at ax_file_remove_leftovers_at ax_file_open_at "
             "ax_file_stat ax_file_read ax_file_create_temp_at ax_file_set_owner ax_file_write "
             "ax_file_sync ax_file_close ax_file_same_at ax_file_rename_at ax_folder_sync "
             "ax_file_unlock ax_folder_close".split(),
    "new": "ax_folder_open ax_file_lock_at ax_file_remove_leftovers_at ax_file_open_at "
           "ax_file_create_temp_at ax_file_write ax_file_sync ax_file_close ax_file_rename_at "
           "ax_folder_sync ax_file_unlock ax_folder_close".split(),
    "read": "ax_folder_open ax_file_open_at ax_file_stat ax_file_read ax_file_close "
            "ax_folder_close".split(),
}
MOVED = re.compile(r"disk: moved (\S+) (\S+) (\S+) vault (\S+) ?(.*?) ?\| box ?(.*?) ?\| old ?(.*?) ?\| ?(.*)$")
WROTE = re.compile(r"scfg-mover: write BATTERY_BACKUP 7 at (\S+) => (\d+), moved (\d)")
READ_AT = re.compile(r"scfg-mover: read at (\S+), moved (\d)")
LOADED = re.compile(r"scfg-writer: read BATTERY_BACKUP => (\d+) (\d+)")
RACED = re.compile(r"disk: raced vault (\S+) ?(.*?) ?\| box ?(.*?) ?\| old ?(.*)$")
RACE = re.compile(r"scfg-writer: race BATTERY_BACKUP 300 => (\d+) failed")
# What the files hold: root's, the attacker's, a replacement's, and the store's
# default when nothing was loaded.
ROOTS, THEIRS, REPLACED, DEFAULT = 5, 2, 3, 1


def check_write(checks, what, op, call, lines, values):
    mover = [WROTE.search(l) for l in lines if WROTE.search(l)]
    checks.check(len(mover) == 1 and mover[0].group(1) == call and mover[0].group(3) == "1",
                 f"{what}: the write stopped there for the move", repr(lines))
    # After the rename the write is done: a later move is a later change.
    saved = mover and mover[0].group(2) == "0" and not any(
        "is kept in memory only" in l for l in lines)
    if saved and CALLS[op].index(call) <= CALLS[op].index("ax_file_rename_at"):
        checks.check("INTCFG_ID_BATTERY_BACKUP=0x00000007;" in values.split(),
                     f"{what}: a write reported saved is in the folder it reached", values)


def check_read(checks, what, lines):
    mover = [READ_AT.search(l) for l in lines if READ_AT.search(l)]
    checks.check(len(mover) == 1 and mover[0].group(2) == "1",
                 f"{what}: the read stopped there for the move", repr(lines))
    loaded = [LOADED.search(l) for l in lines if LOADED.search(l)]
    # The attacker's file, the one put in its place, or none (the default): never
    # root's.
    checks.check(len(loaded) == 1 and int(loaded[0].group(2)) in (THEIRS, REPLACED, DEFAULT),
                 f"{what}: the store loaded no file but the attacker's", repr(lines))


def check_moves(checks, raw):
    start = next((i for i, l in enumerate(raw) if l.startswith("disk: moves-start ")), None)
    if not checks.check(start is not None, "moves: the guest made the moves"):
        return
    vault = raw[start].split()[-1]
    cases, pending = [], []
    for line in raw[start + 1:]:
        if line.startswith("disk: moves-end"):
            break
        m = MOVED.match(line)
        if m:
            cases.append((m, pending))
            pending = []
        else:
            pending.append(line)
    checks.check([m.group(1, 2, 3) for m, _ in cases] ==
                 [(op, move, call) for op in CALLS for move in MOVES for call in CALLS[op]],
                 "moves: every move at every step of a write, a new file's write and a read",
                 repr([m.group(0) for m, _ in cases]))
    for m, lines in cases:
        op, move, call, md5, vault_names, box, old, values = m.groups()
        what = f"moves: {move} before {call} of the {op}"
        if op == "read":
            check_read(checks, what, lines)
        else:
            check_write(checks, what, op, call, lines, values)
        checks.check(md5 == vault and vault_names.split() == ["scfg.txt"],
                     f"{what}: root's own folder and file are untouched", m.group(0))
        left = [n for n in (box + " " + old).split() if ".tmp" in n]
        checks.check(not left, f"{what}: no temporary file is left", m.group(0))

    end = next((i for i, l in enumerate(raw) if l.startswith("disk: moves-end")), len(raw))
    raced = next((i for i, l in enumerate(raw) if l.startswith("disk: raced ")), None)
    if not checks.check(raced is not None, "race: the guest raced the writes"):
        return
    m = RACED.match(raw[raced])
    race = [RACE.search(l) for l in raw[end + 1:raced] if RACE.search(l)]
    checks.check(len(race) == 1, "race: the driver made its writes", repr(raw[end + 1:raced]))
    checks.check(m is not None and m.group(1) == vault and m.group(2).split() == ["scfg.txt"],
                 "race: root's own folder and file are untouched", raw[raced])
    checks.check(m is not None and not [n for n in (m.group(3) + " " + m.group(4)).split()
                                        if ".tmp" in n],
                 "race: no temporary file is left", raw[raced])
    end = raced
    hard = next((i for i, l in enumerate(raw) if l.startswith("disk: hard-link ")), None)
    if not checks.check(hard is not None, "hard link: the guest made the case"):
        return
    lines = raw[end + 1:hard]
    checks.check(raw[hard].split()[3] == vault,
                 "hard link: root's file behind it is untouched", raw[hard])
    refused = [l for l in lines if "/config/pub/hard.txt cannot be read: Permission denied" in l
               and "kept in memory only" in l]
    checks.check(len(refused) == 1,
                 "hard link: refused as a link, the write kept in memory", repr(lines))

    magic = next((i for i, l in enumerate(raw) if l.startswith("disk: magic-link ")), None)
    if not checks.check(magic is not None, "/proc link: the guest made the case"):
        return
    lines = raw[hard + 1:magic]
    checks.check(raw[magic].split()[3] == vault,
                 "/proc link: root's file behind it is untouched", raw[magic])
    refused = [l for l in lines if "/config/magic.txt cannot be read: Too many levels of "
               "symbolic links" in l and "kept in memory only" in l]
    checks.check(len(refused) == 1, "/proc link: not followed, the write kept in memory",
                 repr(lines))
