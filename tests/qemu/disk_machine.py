# SPDX-License-Identifier: GPL-2.0-only
"""The machine of the disk boots and its disks: qemu booting the kernel with
tests/qemu/disk-init, the configuration file's file system on a virtio disk (ext4)
or on the NOR flash of qemu's virt machine (UBIFS, JFFS2), the images made
without root, the disk behind nbdkit's cache filter, and what the guest reports.
"""
import base64
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time

import guest_log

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


def console_level(mode):
    """The kernel's console level of a boot.  Under the timing shake (scripts/lib/shake)
    the cases boot, whose checks read the log that init prints at its end, shows no
    kernel message on the console but an emergency: a check that read a kernel
    line off the console, between two lines that user space wrote there, would
    then fail every time, not only when the two reach the console in another order
    than they happened.  The cut boots and their check boots are read on the
    console, which prints the kernel's records alone (their init writes nothing
    there), in the log's order."""
    return 1 if mode == "cases" and os.environ.get("VUZARAD_SHAKE_CPUS") else 8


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
                # The console prints every record (the cut boots are read there;
                # console_level); the log holds a whole boot's, which disk-init
                # prints at the end.
                ["-append", f"console={a.console} loglevel={console_level(mode)} printk.time=0 "
                 "log_buf_len=1M panic=-1 "
                 "cryptomgr.notests watchdog_thresh=60 "
                 f"vuzarad.disk={mode} vuzarad.boot={boot} vuzarad.fs={a.fs}"
                 + (f" {a.append}" if a.append else "") + append])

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


LIVE = []  # processes to end should the test be stopped


# --- What the guest reports -----------------------------------------------

# The modules whose lines the checks read.
MODULES = ("vuzarad: ", "scfg-writer: ", "ax_osal: ")
MARK = "disk: "

# The file systems' and UBI's errors and warnings, and the kernel's own warnings
# and crashes; notices (JFFS2's discarded torn nodes, UBIFS's recovery) are not.
FS_ERROR = re.compile(r"^(ubi\d+ (error|warning)|UBIFS (error|warning)|jffs2: (error|warning)|"
                      r"EXT4-fs (error|warning)|WARNING:|BUG:|Internal error|Unable to handle|"
                      r"Kernel panic)")


def fs_errors(lines):
    """The lines of a console (or the texts of a log) that FS_ERROR matches."""
    return [line for line in lines if FS_ERROR.match(line)]


def disk_lines(lines):
    """init's records "disk: ..." as the console of a boot printed them, without
    the "disk: "; the console prints the kernel's log alone, in its order."""
    return [line[len(MARK):].rstrip("\r") for line in lines if line.startswith(MARK)]


class EndedBoot:
    """The kernel log that a boot which ended printed (dmesg -r): init's records,
    and the modules' lines between two of them."""

    def __init__(self, lines):
        sections, _ = guest_log.parse_sections("\n".join(lines))
        self.records = guest_log.records(sections.get("dmesg", []))
        self.marks = [(i, text[len(MARK):]) for i, (facility, _, text) in enumerate(self.records)
                      if facility == guest_log.USER_FACILITY and text.startswith(MARK)]
        self.out = [text for _, text in self.marks]

    def section(self, start, end):
        """The modules' lines and every warning between init's records that start
        with `start` and `end`."""
        i = next(i for i, text in self.marks if text.startswith(start))
        j = next(j for j, text in self.marks if j > i and text.startswith(end))
        return [text for _, _, text in guest_log.own_records(self.records[i + 1:j], MODULES)]

    def errors(self):
        """The file systems' errors, and every warning from init's start on that
        is not a line of the modules, whose lines the cases read themselves."""
        texts = [text for _, _, text in self.records]
        first = next((i for i, text in enumerate(texts) if text.startswith("Run /init as init")), 0)
        return fs_errors(texts) + [text for text in guest_log.warnings(self.records[first:])
                                   if not text.startswith(MODULES) and not FS_ERROR.match(text)]


def field(lines, name):
    for line in lines:
        if line.startswith(name + " "):
            return line[len(name) + 1:]
    return None


def file_bytes(lines, name):
    """The bytes of a file that init showed ("NAME+ BASE64" records, then "NAME MODE
    UID GID") and its mode, owner and group; None, None for "NAME none" or none."""
    attrs = field(lines, name)
    if attrs is None or attrs == "none":
        return None, None
    data = "".join(line[len(name) + 2:] for line in lines if line.startswith(name + "+ "))
    return base64.b64decode(data), attrs
