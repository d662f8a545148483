#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Every state that a power cut can leave during the store's writes on ext4,
rebuilt from a record of the disk's requests and checked.

  crash_states.py RECORD... --k N ...

RECORD is MOUNT:OPS[:FAULT]: ext4 mounted with MOUNT (ordered, writeback or
journal: its data= mode, and further mount options after commas), the writes OPS (comma-separated, tests/qemu/crash-init)
each in a folder of its own, and for a control the module's file-layer call FAULT
made to flush nothing (scfg_fault.ko).  Each record is one boot with the disk
behind recorder.py; its states (states.py) are each rebuilt on a copy of the image
before the boot and judged (judge.py) for every folder: the file as before its
write or after it (never between), the new one once the write had returned,
nothing in the folder but the file and at most one leftover temporary file.  A
sample of states is booted too, the module loading each file.  Prints one line
per record and per failing state; a control must have failing states, which name
the write and the disk requests that made them.  Exit status 1 when a record
fails."""
import argparse
import base64
import hashlib
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import judge  # noqa: E402
import record  # noqa: E402
import states  # noqa: E402
try:  # the disk boots' machine, in its own module or in the boots' script
    from disk_machine import LIVE, START_FILE, Machine  # noqa: E402
except ImportError:
    from disk_test import LIVE, START_FILE, Machine  # noqa: E402

FS_MB = 8
BLOCK = 1024  # mke2fs's block for a file system this small


class CrashMachine(Machine):
    """The disk boots' machine, with this boot's parameters added."""

    def __init__(self, args, extra):
        super().__init__(args)
        self.extra = extra

    def command(self, drive, mode, boot, append=""):
        command = super().command(drive, mode, boot, append + self.extra)
        if drive.startswith("file=nbd+unix:///?"):
            # The disk of marks, the same server's second export.
            command += ["-drive", drive.replace(":///?", ":///marks?") +
                        ",format=raw,if=none,id=marks",
                        "-device", f"{self.args.disk_device},drive=marks"]
        return command


def make_image(path, ops):
    """The image before the boot: each op's folder with the start file, none for
    a write that creates it, a link to flash/scfg.txt for a write through a link;
    then the sectors of the marks."""
    staging = path + ".d"
    shutil.rmtree(staging, ignore_errors=True)
    for op in ops:
        folder = os.path.join(staging, op)
        os.makedirs(folder)
        if op.endswith("-create"):
            continue
        target = os.path.join(folder, "flash") if op.endswith("-link") else folder
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, judge.FILE), "wb") as f:
            f.write(START_FILE)
        os.chmod(os.path.join(target, judge.FILE), 0o664)
        if target != folder:
            os.symlink("flash/" + judge.FILE, os.path.join(folder, judge.FILE))
    if os.path.exists(path):
        os.unlink(path)
    # Inode tables and journal zeroed here, as a board's image is made: not by the
    # kernel in the background after the mount.
    subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", "-b", str(BLOCK), "-E",
                    "lazy_itable_init=0,lazy_journal_init=0", "-d", staging, path,
                    f"{FS_MB}M"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, E2FSPROGS_FAKE_TIME="1700000000"))
    shutil.rmtree(staging)


def serve(image, log, work):
    sock = os.path.join(work, "nbd.sock")
    if os.path.exists(sock):
        os.unlink(sock)
    proc = subprocess.Popen(["nbdkit", "--foreground", "--unix", sock, "python",
                             os.path.join(HERE, "recorder.py"), f"image={image}",
                             f"record={log}"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "nbdkit.log"), "w"))
    LIVE.append(proc)
    for _ in range(200):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(sock)
            s.close()
            return proc, f"file=nbd+unix:///?socket={sock}"
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nbdkit did not start")


def params(mount, ops, fault=None):
    p = f" vuzarad.ops={','.join(ops)}"
    if mount != "ordered":
        p += f" vuzarad.mount=data={mount}"
    if fault:
        p += f" vuzarad.fault={fault}"
    return p


def apply(image, requests, indexes):
    for i in indexes:
        r = requests[i]
        image[r.offset:r.offset + r.length] = r.data


def block_labels(image_path, requests):
    """What each block that the record writes holds in the final image: an op's
    file or folder, the journal, or the file system's own metadata."""
    blocks = sorted({b for r in requests if states.is_write(r)
                     for b in range(r.offset // BLOCK, (r.offset + r.length - 1) // BLOCK + 1)})
    if not blocks:
        return {}
    out = subprocess.run(["debugfs", "-R", "icheck " + " ".join(map(str, blocks)), image_path],
                         capture_output=True, text=True).stdout
    inode_of = {}
    for line in out.splitlines()[1:]:
        parts = line.split()
        if len(parts) == 2 and parts[1].isdigit():
            inode_of[int(parts[0])] = int(parts[1])
    names = {8: "the journal"}
    wanted = sorted(set(inode_of.values()) - {8})
    if wanted:
        out = subprocess.run(["debugfs", "-R", "ncheck " + " ".join(map(str, wanted)), image_path],
                             capture_output=True, text=True).stdout
        for line in out.splitlines()[1:]:
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[0].isdigit():
                names[int(parts[0])] = parts[1]
    return {b: names.get(inode_of.get(b), "metadata" if b not in inode_of else "a freed file")
            for b in blocks}


def label(r, labels):
    if not states.is_write(r):
        return r.describe()
    hit = sorted({labels.get(b, "?") for b in range(r.offset // BLOCK,
                                                   (r.offset + r.length - 1) // BLOCK + 1)})
    return r.describe()[:-1] + ": " + ", ".join(hit) + ")"


def check_one(job):
    """A worker: one state rebuilt and looked at."""
    path, ops, work = job
    found = judge.look(path, ops, work)
    os.unlink(path)
    return found


def run_record(args, record_name, number, machine_args):
    mount, ops_text, fault = (record_name.split(":") + [None])[:3]
    ops = ops_text.split(",")
    title = f"{mount}:{ops_text}" + (f" without {fault}" if fault else "")
    work = os.path.join(args.work, f"record{number}")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    before = os.path.join(work, "before.img")
    make_image(before, ops)
    log = os.path.join(work, "requests.rec")
    start = time.monotonic()
    proc, drive = serve(before, log, work)
    machine = CrashMachine(machine_args, params(mount, ops, fault))
    lines = machine.boot(drive, "record", number, os.path.join(work, "record.log"))
    proc.terminate()
    proc.wait()
    LIVE.remove(proc)
    booted = time.monotonic() - start
    said = [l.rstrip("\r") for l in lines if l.startswith("crash: ")]
    if "crash: done" not in said:
        print(f"FAIL {title}: the record boot did not finish: " + "; ".join(lines[-15:]))
        return False
    requests = record.read(log, BLOCK if args.unit == "block" else None)
    written = record.ops(requests)
    problems = []
    if [o.name for o in written] != ops or any(o.end is None for o in written):
        problems.append(f"the marks name {[(o.name, o.end) for o in written]}")
    statuses = {}
    for l in lines:
        m = re.match(r"scfg-writer: write \S+ \d+ => (\d+)", l)
        if m:
            statuses.setdefault("module", []).append(m.group(1))
    bad = [f"{o.name} {o.status}" for o in written if o.status != "0"] + \
        [s for s in statuses.get("module", []) if s != "0"]
    if bad:
        problems.append(f"writes failed: {bad}")
    skipped = sum(1 for l in lines if l.startswith("scfg-fault: skipped "))
    if fault and not skipped:
        problems.append(f"the fault never struck ({fault} not called)")

    # The image before and after: each folder's old and new file.
    with open(before, "rb") as f:
        base = bytearray(f.read())
    final = bytearray(base)
    apply(final, requests, [r.index for r in requests if states.is_write(r)])
    after = os.path.join(work, "after.img")
    with open(after, "wb") as f:
        f.write(final)
    old = judge.look(shutil.copyfile(before, os.path.join(work, "old.img")), ops, work)
    new = judge.look(after, ops, work)
    labels = block_labels(after, requests)
    for op in ops:
        if new.files[op] is None or new.files[op] == old.files[op]:
            problems.append(f"{op}: the file after the boot is {'missing' if new.files[op] is None else 'unchanged'}")
        linted = os.path.join(work, "lint.txt")
        with open(linted, "wb") as f:
            f.write(new.files[op] or b"")
        lint = subprocess.run([args.tool, "check", linted], capture_output=True, text=True)
        if lint.returncode != 0:
            problems.append(f"{op}: the file after the boot does not load cleanly: "
                            f"{(lint.stdout + lint.stderr).strip()}")

    # Every state, stretch by stretch, each rebuilt from the image before the boot.
    check_start = time.monotonic()
    stretch_list = list(states.stretches(requests))
    longest = max(sum(1 for r in requests[s:e] if states.is_write(r)) for s, e in stretch_list)
    counts = {"ok": 0, "stale": 0, "damaged": 0}
    images = built = repaired = with_leftover = 0
    failures = []
    samples = [[], [], []]
    rng = random.Random(number)
    failing = {"stale": 0, "damaged": 0}
    alike = {}  # files not byte for byte old or new that load as one of them
    loads = {}

    def loaded(data):
        """What the store loads from a file's bytes, as the host tool dumps it; None
        where the tool finds a line that start-up refuses."""
        key = data
        if key not in loads:
            path = os.path.join(work, "loaded.txt")
            if os.path.exists(path):
                os.unlink(path)
            if data is not None:
                with open(path, "wb") as f:
                    f.write(data)
                lint = subprocess.run([args.tool, "check", path], capture_output=True)
                if lint.returncode != 0:
                    loads[key] = None
                    return None
            dump = subprocess.run([args.tool, f"scfg_file={path}", "dump"], capture_output=True)
            loads[key] = dump.stdout if dump.returncode == 0 else None
        return loads[key]

    def judge_state(state, found):
        nonlocal repaired, with_leftover
        repaired += bool(found.repairs) or found.fsck_status >= 4
        leftover = any(judge.LEFTOVER.match(n) for op in ops for n in found.listings[op])
        with_leftover += leftover
        verdicts = set()
        noted = False
        for o in written:
            begun = o.begin < state.point
            returned = o.end is not None and o.end < state.point
            v, why = judge.verdict(found, o.name, old.files[o.name], new.files[o.name],
                                   begun, returned, loaded)
            if v == "ok" and why:
                alike[why] = alike.get(why, 0) + 1
                noted = True
            counts[v] += 1
            verdicts.add(v)
            if v != "ok":
                failures.append(blame(requests, state, o, v, why, labels))
        if found.fsck_status >= 4:
            counts["damaged"] += 1
            verdicts.add("damaged")
            failures.append(f"{cut(requests, state.point)}: e2fsck could not "
                            f"repair the file system ({found.fsck_status})")
        for v in ("damaged", "stale"):
            if v in verdicts:
                failing[v] += 1
                break
        if verdicts == {"ok"}:
            # The states booted: first one whose file differs from the old and the
            # new bytes, then one with a leftover, then any.
            samples[0 if noted else 1 if leftover else 2].append(state)

    durable = bytearray(base)
    with ProcessPoolExecutor(args.jobs) as pool:
        for s, e in stretch_list:
            todo = list(states.of_stretch(requests, s, e, args.k))
            # The states differ only where the stretch writes: one image checked for
            # each content there.
            ranges = sorted({(r.offset, r.offset + r.length) for r in requests[s:e]
                             if states.is_write(r)})
            seen = {}
            # In chunks: each state is an image file until a worker has looked at it.
            for at in range(0, len(todo), 4 * args.jobs):
                chunk = todo[at:at + 4 * args.jobs]
                jobs, keys = [], []
                for n, state in enumerate(chunk):
                    image = bytearray(durable)
                    apply(image, requests, state.kept)
                    digest = hashlib.blake2b(b"".join(image[a:b] for a, b in ranges)).digest()
                    keys.append(digest)
                    if digest in seen or digest in keys[:-1]:
                        continue
                    path = os.path.join(work, f"state{n}.img")
                    with open(path, "wb") as f:
                        f.write(image)
                    # A folder of its own: debugfs's outputs are named by op.
                    folder = os.path.join(work, f"look{n}")
                    os.makedirs(folder, exist_ok=True)
                    jobs.append((path, ops, folder))
                    seen[digest] = None
                fresh = [k for k in dict.fromkeys(keys) if seen[k] is None]
                for k, found in zip(fresh, pool.map(check_one, jobs)):
                    seen[k] = found
                images += len(jobs)
                for state, k in zip(chunk, keys):
                    judge_state(state, seen[k])
                    built += 1
            apply(durable, requests, [r.index for r in requests[s:e] if states.is_write(r)])
    checked = time.monotonic() - check_start

    # A few states booted: the kernel replays the journal and the module loads
    # each file.
    booted_ok = 0
    for kind in samples:
        rng.shuffle(kind)
    chosen = [kind[0] for kind in samples if kind]
    chosen += [s for kind in samples for s in kind[1:]]
    for n, state in enumerate(chosen[:args.boots]):
        image = bytearray(base)
        apply(image, requests, [r.index for r in requests[:state.base] if states.is_write(r)])
        apply(image, requests, state.kept)
        path = os.path.join(work, f"sample{n}.img")
        with open(path, "wb") as f:
            f.write(image)
        looked = os.path.join(work, f"sample{n}.look.img")
        shutil.copyfile(path, looked)
        found = judge.look(looked, ops, work)
        seen = CrashMachine(machine_args, params(mount, ops)).boot(
            f"file={path}", "check", number, os.path.join(work, f"sample{n}.log"))
        seen = [l.rstrip("\r") for l in seen]
        why = sample_differs(seen, ops, found)
        if why:
            problems.append(f"booted state ({cut(requests, state.point)}): {why}")
        else:
            booted_ok += 1
        os.unlink(path)
        os.unlink(looked)

    writes = sum(1 for r in requests if states.is_write(r))
    flushes = sum(1 for r in requests if r.kind == "flush")
    judged = sum(counts.values())
    print(f"{title}: {requests[-1].number + 1} requests ({writes} {args.unit} writes, {flushes} flushes, "
          f"{len(written)} writes of the store), longest unflushed stretch {longest} writes; "
          f"{built} states built (k={args.k}, all subsets up to {states.FULL}), {images} distinct "
          f"ones checked, "
          f"{failing['damaged']} damaged, {failing['stale']} stale ({judged} files judged: "
          f"{counts['damaged']} damaged, {counts['stale']} stale); "
          f"e2fsck repaired {repaired}; a leftover in {with_leftover}; "
          f"{booted_ok} of {min(len(chosen), args.boots)} sampled states booted alike; "
          f"boot {booted:.0f} s, checker {checked:.0f} s", flush=True)
    for why, n in alike.items():
        print(f"  {title}: {n} files judged alike: {why}")
    for why in problems:
        print(f"FAIL {title}: {why}")
    shown = {}
    for f in failures:
        key = f.split(";")[0]
        shown[key] = shown.get(key, 0) + 1
        if shown[key] <= args.show:
            print(f"  {title}: {f}")
    for key, n in shown.items():
        if n > args.show:
            print(f"  {title}: ... {n - args.show} more like: {key}")
    failed = counts["damaged"] + counts["stale"] > 0
    if repaired and not fault:
        problems.append(f"e2fsck repaired {repaired} states beyond the journal's replay")
        print(f"FAIL {title}: e2fsck repaired {repaired} states beyond the journal's replay")
    if fault:
        if not failed:
            problems.append("the control left no damaged or stale state")
            print(f"FAIL {title}: the control left no damaged or stale state")
        return not problems
    if failed:
        print(f"FAIL {title}: {counts['damaged']} damaged and {counts['stale']} stale states")
    return not problems and not failed


def cut(requests, point):
    """Where a state's cut came, in the record's own numbers."""
    if point == 0:
        return "cut before the first request"
    r = requests[point - 1]
    if r.whole and point < len(requests) and requests[point].number == r.number:
        return f"cut inside request {r.number}, after its bytes at {r.offset}"
    return f"cut after request {r.number}"


def blame(requests, state, op, verdict, why, labels):
    """Which write made a failing state, and the disk requests it had left
    unflushed (lost at the cut) or not yet sent when it returned."""
    returned = op.end is not None and op.end < state.point
    text = (f"{op.name}: {verdict}; {cut(requests, state.point)}, "
            f"{len(state.lost)} unflushed write(s) lost: {why}")
    if returned:
        text += f"; the write returned at {requests[op.end].describe()}"
    related = list(state.lost) + [r.index for r in requests[state.point:]
                                  if states.is_write(r) and r.index > op.begin]

    def hits(i, what):
        r = requests[i]
        return any(what(labels.get(b, "")) for b in range(r.offset // BLOCK,
                                                          (r.offset + r.length - 1) // BLOCK + 1))

    # A damaged file lacks its data, first; a stale one its folder's change, which
    # the journal carries.
    data = f"/{judge.file_folder(op.name)}/{judge.FILE}"
    order = [lambda l: l == data, lambda l: l == "the journal" or op.name in l]
    if verdict == "stale":
        order.reverse()
    mine = next(([i for i in related if hits(i, what)] for what in order
                 if any(hits(i, what) for i in related)), [])
    if mine:
        first = mine[0]
        where = "lost from the cache" if first in state.lost else "sent only after the cut"
        text += f"; the guilty request: {label(requests[first], labels)}, {where}"
        if returned and requests[first].index > op.end:
            text += ", after the write had returned"
    return text


def sample_differs(lines, ops, found):
    said = [l[len("crash: "):] for l in lines if l.startswith("crash: ")]
    if "done" not in said:
        return "the check boot did not finish: " + "; ".join(lines[-10:])
    for op in ops:
        shown = next((s for s in said if s.startswith(f"file-{op} ")), None)
        data = None if shown is None or shown.endswith(" none") else \
            base64.b64decode(shown.split(" ", 1)[1])
        if data != found.files[op]:
            return f"{op}: the guest read other bytes than debugfs after e2fsck"
        i = next(i for i, l in enumerate(lines) if l == f"crash: load {op}")
        j = next(j for j in range(i, len(lines)) if lines[j] == f"crash: loaded {op}")
        # A missing file fails to load, as it should.
        refused = [l for l in lines[i:j] if re.search(r"parse failed|Unknown cfg|load .* failed", l)
                   and found.files[op] is not None]
        if refused:
            return f"{op}: the module refused: {refused[0]}"
    return ""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("records", nargs="+", help="MOUNT:OPS[:FAULT]")
    p.add_argument("--k", type=int, default=2)
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--unit", choices=["block", "request"], default="block",
                   help="what a cut keeps or loses whole: a file system block or a request")
    p.add_argument("--boots", type=int, default=2, help="sampled states booted a record")
    p.add_argument("--show", type=int, default=2, help="failing states shown for each kind")
    p.add_argument("--qemu", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--console", required=True)
    p.add_argument("--append", default="", help="the machine's own kernel parameters")
    p.add_argument("--disk-device", required=True)
    p.add_argument("--kernel", required=True)
    p.add_argument("--initrd", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    machine_args = argparse.Namespace(qemu=args.qemu, machine=args.machine,
                                      console=args.console, append=args.append,
                                      disk_device=args.disk_device,
                                      kernel=args.kernel, initrd=args.initrd, fs="ext4",
                                      dtb=None)
    os.makedirs(args.work, exist_ok=True)
    start = time.monotonic()
    try:
        results = [run_record(args, record_name, n, machine_args)
                   for n, record_name in enumerate(args.records)]
    finally:
        for proc in LIVE:
            proc.kill()
    failed = results.count(False)
    print(f"crash-states: {len(results)} records, {failed} failed; "
          f"{time.monotonic() - start:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
