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

The guest side is tests/qemu/disk-init and the writer module tests/qemu/writer.
Every check prints one line; the exit status is 1 when any failed.
"""
import argparse
import base64
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from disk_moves import check_moves

# A boot that powers off by itself: the cases boot writes through three file
# systems and races two writers on emulated flash, which a loaded host slows to
# several minutes.
BOOT_SECONDS = 600
# qemu's virt machine on its CFI flash stalls now and then, more often beside other
# boots: its processor thread waits for an interrupt and its main loop, asleep with
# a timeout computed before the guest's last timer was set, for a timer 68 years
# ahead; the wake-up that the new timer owed the main loop is lost (most likely
# where the flash's writes, made in the processor thread, poll the main loop's
# events there).  SIGIO, which qemu blocks and reads through its signal descriptor
# and otherwise ignores, wakes the main loop, which then finds the guest's timer due,
# and the guest runs on.  So every qemu here is sent SIGIO every second: a stall
# lasts a second at most, well inside the guest's own bounds (the tool waits 5 s for
# the writers' lock, and the guest's clock runs on through a stall).  A guest that is
# running, even an idle one, makes qemu use processor time at every tick; one whose
# qemu uses none for STALL_SECONDS all the same is stalled for good.
WAKE_SECONDS = 1
STALL_SECONDS = 60

HERE = os.path.dirname(os.path.abspath(__file__))

# The file the boots start from: the writer's four alternating items, and an item
# it never writes.
START_FILE = (
    b"# board configuration\n"
    b"INT CFG_ID_BATTERY_BACKUP = 0x1;\n"
    b"INT CFG_ID_BOARD_INFO_BIT = 0x3;\n"
    b"CHAR CFG_ID_DATAPATH_MODE = 0x3;\n"
    b"INT CFG_ID_CUSTOMER_BIT = 0x2004;\n"
    b"INT CFG_ID_DOWNSTREAM_PE_ID = 0x7;\n"
)


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {what}" + (f": {detail}" if detail else ""))
        return ok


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


FLASH_BANK = 64 << 20  # the size of a CFI bank of qemu's virt machine
PARTITION = 8 << 20  # the flash partition of /config (disk-test's device tree)
ERASE_BLOCK = 256 << 10  # the bank's erase block as the kernel sees it
FLASH_FS = ("ubifs", "jffs2")


def make_image(path, files, links, fs="ext4", size_mb=16):
    """An image of the file system made from a folder, no root privileges needed:
    ext4 by mke2fs; UBIFS in a UBI volume, or JFFS2, by mtd-utils, at the start of
    a flash bank that is erased (0xff) beyond."""
    staging = path + ".d"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    for name, data in files.items():
        full = os.path.join(staging, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        os.chmod(full, 0o664)
    for name, target in links.items():
        os.symlink(target, os.path.join(staging, name))
    if os.path.exists(path):
        os.unlink(path)
    if fs == "ext4":
        subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", "-d", staging, path, f"{size_mb}M"],
                       check=True, env=dict(os.environ, E2FSPROGS_FAKE_TIME="1700000000"))
    else:
        made = path + "." + fs
        if fs == "ubifs":
            # NOR: UBI's headers take 64 bytes each at the start of an erase block;
            # UBIFS writes in units of 8 bytes at least.
            volume = path + ".vol"
            leb = ERASE_BLOCK - 128
            subprocess.run(["mkfs.ubifs", "-q", "-r", staging, "-m", "8", "-e", str(leb),
                            "-c", str(PARTITION // ERASE_BLOCK), "-o", volume], check=True)
            ini = path + ".ini"
            with open(ini, "w") as f:
                f.write(f"[config]\nmode=ubi\nimage={volume}\nvol_id=0\nvol_type=dynamic\n"
                        "vol_name=config\nvol_flags=autoresize\n")
            subprocess.run(["ubinize", "-o", made, "-m", "1", "-p", str(ERASE_BLOCK), ini],
                           check=True, capture_output=True)
            os.unlink(volume)
            os.unlink(ini)
        else:
            subprocess.run(["mkfs.jffs2", "-r", staging, "-e", str(ERASE_BLOCK), "-l",
                            "-o", made], check=True)
        with open(made, "rb") as f:
            data = f.read()
        os.unlink(made)
        assert len(data) <= PARTITION, f"{fs} image of {len(data)} bytes"
        with open(path, "wb") as f:
            f.write(data + b"\xff" * (FLASH_BANK - len(data)))
    shutil.rmtree(staging)


def fsck_clean(image, work, fs="ext4"):
    """Replays the journal of a copy as a mount would, then checks it read-only:
    the exit status and the checker's report.  UBIFS checks itself at the mount
    and JFFS2 has no checker: their next boot's messages tell (fs_errors)."""
    if fs != "ext4":
        return 0, ""
    copy = os.path.join(work, "fsck.img")
    shutil.copyfile(image, copy)
    subprocess.run(["e2fsck", "-E", "journal_only", "-y", copy], capture_output=True)
    r = subprocess.run(["e2fsck", "-f", "-n", copy], capture_output=True, text=True)
    os.unlink(copy)
    return r.returncode, (r.stdout + r.stderr).strip()


class Machine:
    def __init__(self, args):
        self.args = args

    def command(self, drive, mode, boot, append=""):
        a = self.args
        if a.fs == "ext4":
            disk = ["-drive", f"{drive},format=raw,if=none,id=config",
                    "-device", f"{a.disk_device},drive=config"]
        else:
            # The second bank: the first is the firmware's when -kernel boots.
            disk = ["-drive", f"{drive},format=raw,if=pflash,unit=1", "-dtb", a.dtb]
        return ([a.qemu] + a.machine.split() +
                ["-nographic", "-no-reboot", "-kernel", a.kernel, "-initrd", a.initrd] + disk +
                # As in the boot test: no crypto self-tests, the soft-lockup
                # watchdog at its longest threshold, for a guest on a loaded host.
                ["-append", f"console={a.console} loglevel=8 printk.time=0 panic=-1 "
                 "cryptomgr.notests watchdog_thresh=60 "
                 f"vuzarad.disk={mode} vuzarad.boot={boot} vuzarad.fs={a.fs}{append}"])

    def boot(self, drive, mode, boot=0, log=None):
        """A boot that powers off by itself: its console lines.  A boot that does not
        end, or stalls, ends in a line that says so in parentheses."""
        proc = subprocess.Popen(self.command(drive, mode, boot), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        LIVE.append(proc)
        chunks = []
        thread = threading.Thread(target=lambda: chunks.extend(iter(proc.stdout.readline, b"")),
                                  daemon=True)
        thread.start()
        waker = Waker(proc)
        ending = None
        start = time.monotonic()
        while proc.poll() is None:
            if time.monotonic() - start > BOOT_SECONDS:
                ending = f"(the boot did not end within {BOOT_SECONDS} s)"
                break
            if waker.still_for() > STALL_SECONDS:
                ending = (f"(the boot stalled: qemu used no processor time for {STALL_SECONDS} s, "
                          f"{time.monotonic() - start:.0f} s in)")
                break
            time.sleep(1)
        if ending:
            proc.kill()
        proc.wait()
        LIVE.remove(proc)
        thread.join(5)
        text = b"".join(chunks).decode("utf-8", "replace")
        if ending:
            text += "\n" + ending + "\n"
        if log:
            with open(log, "w") as f:
                f.write(text)
        return text.splitlines()

    def boot_once_more_if_stalled(self, drive, mode, boot, log, what, remake=None):
        """boot(), and on flash, when that boot stalled or did not end, once more (on a
        new image that `remake` makes, if given), saying so.  A second stall stands."""
        lines = self.boot(drive, mode, boot, log)
        if self.args.fs in FLASH_FS and lines and lines[-1].startswith(
                ("(the boot stalled", "(the boot did not end")):
            os.replace(log, log + ".stalled")
            print(f"{what}: {lines[-1].strip('()')}; booted once more", flush=True)
            if remake:
                remake()
            lines = self.boot(drive, mode, boot, log)
        return lines


class Waker(threading.Thread):
    """Sends a qemu process SIGIO every WAKE_SECONDS once it blocks the signal (before
    that the signal would end it), and tells how long it has used no processor time."""

    def __init__(self, proc):
        super().__init__(daemon=True)
        self.proc = proc
        self.lock = threading.Lock()
        self.used, self.since = None, time.monotonic()
        self.start()

    def still_for(self):
        """Seconds since the process last used processor time."""
        with self.lock:
            return time.monotonic() - self.since

    def run(self):
        while self.proc.poll() is None:
            time.sleep(WAKE_SECONDS)
            used = processor_time(self.proc.pid)
            with self.lock:
                if used != self.used:
                    self.used, self.since = used, time.monotonic()
            if blocks_sigio(self.proc.pid):
                try:
                    self.proc.send_signal(signal.SIGIO)
                except OSError:
                    return


def blocks_sigio(pid):
    """Whether the process's main thread blocks SIGIO (qemu does, once it has set up
    its main loop)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigBlk:"):
                    return bool(int(line.split()[1], 16) >> (signal.SIGIO - 1) & 1)
    except (OSError, ValueError):
        pass
    return False


def processor_time(pid):
    """The user and system clock ticks a process has used, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


# The file systems' and UBI's errors and warnings, and the kernel's own warnings
# and crashes; notices (JFFS2's discarded torn nodes, UBIFS's recovery) are not.
FS_ERROR = re.compile(r"^(ubi\d+ (error|warning)|UBIFS (error|warning)|jffs2: (error|warning)|"
                      r"EXT4-fs (error|warning)|WARNING:|BUG:|Internal error|Unable to handle|"
                      r"Kernel panic)")


def fs_errors(lines):
    return [l for l in lines if FS_ERROR.match(l)]


def disk_lines(lines, prefix="disk: "):
    return [l[len(prefix):].rstrip("\r") for l in lines if l.startswith(prefix)]


def field(lines, name):
    for l in lines:
        if l.startswith(name + " "):
            return l[len(name) + 1:]
    return None


def file_bytes(shown):
    """The bytes of a 'disk: NAME BASE64 MODE UID GID' line, or None for 'none'."""
    if shown is None or shown == "none":
        return None, None
    parts = shown.split(" ")
    return base64.b64decode(parts[0]) if len(parts) > 3 else b"", " ".join(parts[-3:])


# --- The cases boot ----------------------------------------------------------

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
    raw = [l.rstrip("\r") for l in lines]
    out = disk_lines(raw)
    if not checks.check("done" in out, "cases: the guest finished", "; ".join(raw[-20:])):
        return

    def section(start, end):
        """The console lines between two 'disk:' markers, kernel messages included."""
        i = next(i for i, l in enumerate(raw) if l.startswith("disk: " + start))
        j = next(j for j in range(i + 1, len(raw)) if raw[j].startswith("disk: " + end))
        return raw[i + 1:j]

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
    target, attrs = file_bytes(field(out, "target"))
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
        target, _ = file_bytes(field(out, f"{name}-target"))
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
        target, _ = file_bytes(field(out, "race-target"))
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
    target, attrs = file_bytes(field(out, "dangling-target"))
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
    target, _ = file_bytes(field(out, "protected-target"))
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
    target, _ = file_bytes(field(out, "open-target"))
    checks.check(target == linked, "special: what that link names is unchanged", repr(target))

    if args.fs == "ext4":
        check_moves(checks, raw)
        status, report = fsck_clean(image, args.work)
        checks.check(status == 0, "cases: e2fsck finds the file system clean", report)
    errors = fs_errors(raw)
    checks.check(not errors, f"cases: no {args.fs} error and no kernel warning", repr(errors))


# --- Power cuts --------------------------------------------------------------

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


class FileDisk:
    """The image itself: qemu's flash writes every program and erase to it as it
    happens, so killing qemu is the power cut."""

    def __init__(self, image):
        self.image = image

    def drive(self):
        return f"file={self.image}"

    def kill(self):
        pass

    def stop(self):
        pass


class NbdDisk:
    """nbdkit serving the image through its cache filter on a Unix socket."""

    def __init__(self, image, cache, work, boot):
        # A socket of its own for every boot: a client of an earlier one could
        # otherwise reconnect to this disk.
        self.sock = os.path.join(work, f"nbd{boot}.sock")
        if os.path.exists(self.sock):
            os.unlink(self.sock)
        env = dict(os.environ, TMPDIR=work)
        self.proc = subprocess.Popen(
            ["nbdkit"] + (["-v"] if os.environ.get("NBDKIT_VERBOSE") else []) + ["--foreground", "--unix", self.sock, "--filter=cache", "file", image,
             f"cache={cache}"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "nbdkit.log"), "a"), env=env)
        LIVE.append(self.proc)
        for _ in range(100):
            if os.path.exists(self.sock):
                try:
                    s = socket.socket(socket.AF_UNIX)
                    s.connect(self.sock)
                    s.close()
                    return
                except OSError:
                    pass
            time.sleep(0.05)
        raise RuntimeError("nbdkit did not start")

    def drive(self):
        return f"file=nbd+unix:///?socket={self.sock}"

    def kill(self):
        self.proc.kill()
        self.proc.wait()
        LIVE.remove(self.proc)
        os.unlink(self.sock)

    def stop(self):
        """A clean end: the cache is written to the image."""
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait()
        LIVE.remove(self.proc)
        if os.path.exists(self.sock):
            os.unlink(self.sock)


# The calls that an aimed cut waits for, in turn: the steps of a write where a cut
# is most telling, then a random moment.
AIMS = ["ax_file_rename_at", "ax_folder_sync", "ax_file_sync", None]
LIVE = []  # processes to end should this script be stopped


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
        data, _ = file_bytes(field(out, "file"))
        leftover, _ = file_bytes(field(out, "leftover"))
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["cases", "cuts"])
    p.add_argument("count", nargs="?", type=int, default=4)
    p.add_argument("--control", type=int, default=2,
                   help="cuts with the disk that ignores flushes")
    p.add_argument("--qemu", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--console", required=True)
    p.add_argument("--disk-device", required=True)
    p.add_argument("--fs", choices=["ext4"] + list(FLASH_FS), default="ext4")
    p.add_argument("--dtb", help="the device tree with the flash partition (UBIFS, JFFS2)")
    p.add_argument("--kernel", required=True)
    p.add_argument("--initrd", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--seed", type=int, default=None)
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


def run(args):
    os.makedirs(args.work, exist_ok=True)
    checks = Checks()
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
    print(f"disk-test {args.fs} {args.what}: {figures}{checks.passed} checks passed, {checks.failed} "
          f"failed; {time.time() - start:.0f} s")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
