#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Checks the serial log of the kernel boot test.

The guest's init (tests/qemu/init) prints the kernel log (dmesg -r), the
configuration file after each phase, the module information and the leak
checks.  This script checks that the kernel did not complain, that nothing was
left allocated or open, and that the store behaved on the board exactly as the
host tool does for the same file, device tree and calls: the same messages with
the same levels in the same order, the same results and the same bytes in the
file.  The kernel log is read as init's markers divide it (tests/qemu/guest_log.py):
of each part the store's and the test's modules' lines and every warning, not
what other subsystems say for information.  On the board every message of the store starts with the module's name,
"vuzarad: ", which the host tool does not print.  Where the scenario itself knows
the answer (the device-tree stage of every start-up, the values the concurrent
writers of phase 3 leave), the board is also checked against that answer, so a
fault that the board and the host share does not pass.

The client module prints every call that the host tool can make as that tool's
command ("$ read MAC_ADDRESS 64 => 0 001122334455"); each is replayed with the
host tool, in the same order and on a copy of the same file, so the host file
follows the board's.  Calls the tool cannot make (missing references) are
compared with tests/qemu/expected/kernel-only-calls.log.
"""

import argparse
import base64
import re
import shutil
import subprocess
import sys
from pathlib import Path

import guest_log

BOARD_PATH = "/config/scfg.txt"
# The loads of the store and their debug_level (init passes the same).  The host
# file follows the board's through the replayed calls.
PHASES = (("phase1", 9), ("phase2", 10), ("phase3", 0))
STARTUP_DONE = "SCFG initialize done."
FILE_STAGE_END = (6, "load /config/scfg.txt failed")
# What the device-tree stage of tests/qemu/ax-scfg.dtsi prints after the file
# stage, in property order; None is a trace line, printed without a level, which
# comes only while debug_level has the update bit (1).
DEVICE_TREE_STAGE = (
    (None, "update: CFG_ID_DATAPATH_MODE = 0x09 "),
    (None, "update: CFG_ID_MAC_ADDRESS = 00:11:22:33:44:55 "),
    (None, "update: CFG_ID_BATTERY_BACKUP = 0x00000012 "),
    (7, "No such configure item:NOPE"),
    (4, "ax-scfg: value of API_VERSION parse failed"),
    (7, "No such configure item:Name"),
    (4, "ax-scfg: value of DOWNSTREAM_PE_ID parse failed"),
    (None, "update: CFG_ID_DATAPATH_MODE = 0x0a "),
)
# Phase 3's writers (tests/qemu/client): writer n writes its item WRITES_EACH
# times, value (n + 1) << 8 | k at its k-th write; the last one stays.
WRITER_KEYS = ("DOWNSTREAM_PORT_ID", "DPOE_DEFAULT_DENY_RULE", "EPON_ENCRYPTION_MODE",
               "CUSTOMER_BIT")
WRITES_EACH = 8


def writer_value(n, k):
    return ((n + 1) << 8 | k).to_bytes(4, "little").hex()


PHASE3_LAST_VALUES = tuple((key, writer_value(n, WRITES_EACH)) for n, key in enumerate(WRITER_KEYS))
EXIT_MESSAGE = (6, "scfg_module exit.")
CLIENT = "scfg-client: "
MARKER = "scfg-test: "
EXPORTS = sorted(["scfg_read", "ax_scfg_read", "ax_device_config_tlv_get",
                  "scfg_write", "ax_scfg_write", "ax_device_config_tlv_set"])
# The store's messages on the board start with its name; the other modules' with theirs.
STORE_PREFIX = "vuzarad: "
OTHER_MODULES = ("scfg-client: ", "scfg_example: ", "ax_osal: ")
# The commands that init runs with the tool on the board, on the file as it came.
BOARD_TOOL_RUNS = (("check", ["check", BOARD_PATH]), ("dump", [f"scfg_file={BOARD_PATH}", "dump"]))
# Items whose value the debugfs view shows as "<hidden>".
SECRETS = ("PASSWD", "OMCI_PSK")


def same_records(checks, what, got, want, against="host"):
    if got == want:
        return checks.expect(True, what)
    lines = [f"{what}: the kernel log differs from the {against}'s"]
    for i in range(max(len(got), len(want))):
        g = show(got[i]) if i < len(got) else "(nothing)"
        w = show(want[i]) if i < len(want) else "(nothing)"
        width = max(len("board"), len(against))
        lines.append(f"  {'  ' if g == w else '!='} {'board':{width}} {g}")
        if g != w:
            lines.append(f"     {against:{width}} {w}")
    return checks.expect(False, "\n".join(lines))


def show(record):
    return f"<{record[0]}>{record[1]}"


def from_store(text):
    """A message of the board's store without its name; one of no known module is
    marked, so that it differs from the host tool's message."""
    if text.startswith(STORE_PREFIX):
        return text[len(STORE_PREFIX):]
    if text.startswith(OTHER_MODULES):
        return text
    return f"(without '{STORE_PREFIX.strip()}') {text}"


def kernel_segments(dmesg_lines):
    """The store's and the other modules' records after each marker of init, and
    every warning, the store's without its name."""
    segments = guest_log.marked_segments(guest_log.records(dmesg_lines), MARKER,
                                         (STORE_PREFIX,) + OTHER_MODULES)
    return {name: [(level, from_store(text)) for level, text in recs]
            for name, recs in segments.items()}


class HostTool:
    """The host tool on one configuration file, which its writes change."""

    def __init__(self, tool, dtb, work, config, default_level):
        self.tool, self.dtb, self.default_level = tool, dtb, default_level
        work.mkdir(parents=True, exist_ok=True)
        self.file = work / "scfg.txt"
        shutil.copyfile(config, self.file)

    def run(self, debug_level, args):
        cmd = [str(self.tool), "-v", f"scfg_file={self.file}", f"debug_level={debug_level}"]
        cmd += (["--dtb", str(self.dtb)] if self.dtb else []) + args
        done = subprocess.run(cmd, capture_output=True, timeout=60)
        records = []
        for line in done.stderr.decode("latin-1").split("\n")[:-1]:
            line = line.replace(str(self.file), BOARD_PATH)
            m = re.match(r"<([0-7])>(.*)$", line)
            # A message without a level gets the kernel's default level on the board.
            records.append((int(m.group(1)), m.group(2)) if m else (self.default_level, line))
        return done.stdout.decode("latin-1").strip(), records

    def startup_and_rest(self, records, what, checks):
        """Splits one run's log into start-up and what followed it, before the exit."""
        texts = [t for _, t in records]
        if not checks.expect(STARTUP_DONE in texts and records[-1:] == [EXIT_MESSAGE],
                             f"{what}: the host tool's log is not start-up, command, shutdown",
                             "\n".join(show(r) for r in records)):
            return records, []
        done = texts.index(STARTUP_DONE) + 1
        return records[:done], records[done:-1]


def check_client(checks, phase, debug_level, records, host, kernel_only):
    """Each call's messages, then its result line; replayed on the host in order."""
    pending = []
    for record in records:
        level, text = record
        if not text.startswith(CLIENT):
            pending.append(record)
            continue
        call = text[len(CLIENT):]
        if call == "done":
            checks.expect(not pending and record == records[-1],
                          f"{phase}: messages around the client's end",
                          "\n".join(show(r) for r in pending + records[records.index(record):]))
            return
        m = re.match(r"\$ (.*) => (.*)$", call)
        if m:
            out, host_records = host.run(debug_level, m.group(1).split(" "))
            _, op = host.startup_and_rest(host_records, f"{phase} {m.group(1)}", checks)
            same_records(checks, f"{phase}: {m.group(1)}", pending, op)
            checks.expect(out == m.group(2), f"{phase}: {m.group(1)}: the board gave "
                          f"'{m.group(2)}', the host tool '{out}'")
        else:
            chunk = []
            while kernel_only and not chunk[-1:] == [record]:
                chunk.append(kernel_only.pop(0))
            same_records(checks, f"{phase}: {call}", pending + [record], chunk,
                                against="expected log")
        pending = []
    checks.expect(False, f"{phase}: the client did not finish",
                  "\n".join(show(r) for r in pending))


def check_store_views(checks, phase, debug_level, host, sections, segments):
    """What the example driver and the debugfs view saw, against the host tool on
    the same store (the host file follows the board's)."""
    if f"{phase} example" in segments:
        mac, _ = host.run(debug_level, ["get", "MAC_ADDRESS"])
        same_records(checks, f"{phase}: the example driver", segments[f"{phase} example"],
                            [(6, f"scfg_example: MAC_ADDRESS by {how}: {mac}")
                             for how in ("id", "key")])
    if f"{phase} view" not in sections:
        return
    view = base64.b64decode("".join(sections[f"{phase} view"])).decode("latin-1")
    dump, _ = host.run(debug_level, ["dump"])
    want = []
    for line in dump.split("\n"):
        name = re.match(r"\S+\s+CFG_ID_(\S+)", line)
        if name and name.group(1) in SECRETS:
            line = line[:line.index(" = ") + 3] + "<hidden>;"
        want.append(line)
    got = view.split("\n")
    checks.expect(got[-1:] == [""] and got[:-1] == want,
                  f"{phase}: the debugfs view differs from the host tool's dump (secrets hidden)",
                  "\n".join(f"board {g}\nhost  {w}" for g, w in zip(got, want) if g != w))


def check_board_tool(checks, args, sections, values):
    """The tool built for the board's CPU, run there, against the host tool on a copy
    of the same file: the same exit status, output and messages."""
    work = args.work / "board-tool"
    work.mkdir(parents=True, exist_ok=True)
    path = work / "scfg.txt"
    shutil.copyfile(args.config, path)
    for name, words in BOARD_TOOL_RUNS:
        board = (values.get(f"tool-{name}"),
                 base64.b64decode("".join(sections.get(f"tool-{name} out", []))),
                 base64.b64decode("".join(sections.get(f"tool-{name} err", []))))
        # On the board the file is also where the store's parameter points by
        # default; the host's tool is given it.
        host_words = [f"scfg_file={path}"] + [w.replace(BOARD_PATH, str(path)) for w in words]
        done = subprocess.run([str(args.tool)] + host_words, capture_output=True, timeout=60)
        host = (str(done.returncode),
                done.stdout.replace(str(path).encode(), BOARD_PATH.encode()),
                done.stderr.replace(str(path).encode(), BOARD_PATH.encode()))
        what = ("exit status", "standard output", "standard error")
        checks.expect(board == host, f"vuzarad {' '.join(words)}: the board's tool differs from the host's",
                      "\n".join(f"{w}:\n  board {b!r}\n  host  {h!r}"
                                for w, b, h in zip(what, board, host) if b != h))


def check_device_tree_stage(checks, phase, debug_level, startup, default_level, has_tree):
    """The board's start-up after the file stage, against the fixed answer; a
    machine without a device tree has no such stage."""
    traced = debug_level & ~8 & 1
    want = [(default_level if level is None else level, text)
            for level, text in DEVICE_TREE_STAGE if has_tree and (level is not None or traced)]
    got = startup[startup.index(FILE_STAGE_END) + 1:-1] if FILE_STAGE_END in startup else []
    same_records(checks, f"{phase}: the device-tree stage", got, want, against="fixture")


def check_last_values(checks, records):
    """Phase 3's reads give each writer's last value, whatever the interleaving."""
    for key, value in PHASE3_LAST_VALUES:
        line = f"{CLIENT}$ read {key} 4 => 0 {value}"
        checks.expect((6, line) in records, f"phase3: no '{line}'",
                      "\n".join(show(r) for r in records))


def check_world(checks, values, segments):
    """Writes made in a process of uid 4242 and in one in a chroot with a /config of
    its own: both saved to the board's /config/world.txt (4343 last, 0x10f7), no
    warning, no temporary file, the chroot's file untouched.  The user's flocks of
    the folder and the file delay no write, and the writers' lock file (root's,
    0600) is not the user's to open (-EACCES)."""
    writes = segments.get("world writes", [])
    checks.expect(writes == [(6, f"{CLIENT}hold /config by uid 4242 => 0"),
                             (6, f"{CLIENT}hold /config/world.txt by uid 4242 => 0"),
                             (6, f"{CLIENT}write 4242 by uid 4242 => 0"),
                             (6, f"{CLIENT}hold /config/world.txt.lock by uid 4242 => -13"),
                             (6, f"{CLIENT}write 4343 by uid 0 => 0")],
                  "world: a user's and a chroot's writes are the store's own, "
                  "and a reader's locks hold no write back",
                  "\n".join(show(r) for r in writes))
    checks.expect(values.get("world-lock") == "600 0 0",
                  "world: the writers' lock file is root's alone (600 0 0)",
                  values.get("world-lock", "(nothing)"))
    checks.expect(values.get("world-file") == "INTCFG_ID_BATTERY_BACKUP=0x000010f7;",
                  "world: /config/world.txt holds the last write",
                  values.get("world-file", "(nothing)"))
    checks.expect(values.get("world-jail") == "INTCFG_ID_BATTERY_BACKUP=7; world.txt",
                  "world: the chroot's own /config is left alone",
                  values.get("world-jail", "(nothing)"))
    checks.expect(values.get("world-config") == "scfg.txt scfg.txt.lock world.txt world.txt.lock",
                  "world: no temporary file is left in /config", values.get("world-config", ""))


def file_of(sections, phase):
    return base64.b64decode("".join(sections.get(f"{phase} file", [])))


def compare_with_host(checks, args, sections, segments, default_level):
    """Every load of the store, call by call, and the file after each."""
    host = HostTool(args.tool, args.dtb, args.work, args.config, default_level)
    expected = (args.expected / "kernel-only-calls.log").read_text().split("\n")
    kernel_only = [(int(m.group(1)) & 7, m.group(2))
                   for m in (re.match(r"<(\d+)>(.*)$", line) for line in expected) if m]

    for phase, debug_level in PHASES:
        _, load_records = host.run(debug_level, ["load"])
        startup, _ = host.startup_and_rest(load_records, f"{phase} load", checks)
        board_startup = segments.get(f"{phase} load", [])
        same_records(checks, f"{phase}: start-up", board_startup, startup)
        check_device_tree_stage(checks, phase, debug_level, board_startup, default_level,
                                args.dtb is not None and args.dtb.exists())
        client = segments.get(f"{phase} client", [])
        if phase == "phase3":
            # The writers are not replayed one by one; the host writes each item's
            # last value, so the host's file is its own result to compare with.
            for key, value in PHASE3_LAST_VALUES:
                out, _ = host.run(0, ["write", key, value])
                checks.expect(out == "0", f"phase3: the host tool's write {key} {value} gave '{out}'")
            check_last_values(checks, client)
        check_client(checks, phase, debug_level, client, host, kernel_only)
        check_store_views(checks, phase, debug_level, host, sections, segments)
        same_records(checks, f"{phase}: shutdown", segments.get(f"{phase} unload", []),
                            [EXIT_MESSAGE])
        board_file = file_of(sections, phase)
        if phase == "phase2":
            # Reads and loads never write: the file is the one phase 1 left.
            checks.expect(board_file == file_of(sections, "phase1"),
                          "phase2: the reads changed the configuration file",
                          board_file.decode("latin-1"))
            continue
        host_file = host.file.read_bytes()
        checks.expect(board_file == host_file,
                      f"{phase}: the board's configuration file differs from the host's",
                      f"board:\n{board_file.decode('latin-1')}\nhost:\n{host_file.decode('latin-1')}")
    checks.expect(not kernel_only, "calls expected but not made",
                  "\n".join(show(r) for r in kernel_only))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--serial", type=Path, required=True)
    ap.add_argument("--config", type=Path, required=True)
    ap.add_argument("--dtb", type=Path,
                    help="the board's device tree; without it the board had none")
    ap.add_argument("--tool", type=Path, required=True)
    ap.add_argument("--work", type=Path, required=True)
    ap.add_argument("--expected", type=Path, required=True)
    ap.add_argument("--module", type=Path, required=True, help="vuzarad.ko")
    ap.add_argument("--nm", default="arm-linux-gnueabihf-nm")
    ap.add_argument("--counts", type=Path,
                    help="a file for the counts of checks passed and failed, on one line")
    args = ap.parse_args()

    checks = guest_log.Checks()
    sections, values = guest_log.parse_sections(args.serial.read_text(encoding="latin-1"))
    dmesg = sections.get("dmesg", [])
    checks.expect(bool(dmesg), "the guest printed no kernel log")

    trouble = [line for line in dmesg
               if guest_log.KERNEL_TROUBLE.search(line) and not guest_log.is_harmless(line)]
    checks.expect(not trouble, "the kernel reported trouble", "\n".join(trouble))

    symbols = subprocess.run([args.nm, str(args.module)], capture_output=True, text=True,
                             check=True).stdout
    exports = sorted(re.findall(r" __ksymtab_(\S+)$", symbols, re.M))
    checks.expect(exports == EXPORTS, f"vuzarad.ko exports {exports}, not {EXPORTS}")

    modinfo = "\n".join(sections.get("modinfo", []))
    for field in ("name: vuzarad", "license:\\s+GPL",
                  "parm:\\s+scfg_file:the configuration file \\(default /config/scfg.txt\\)$", "parmtype: scfg_file:charp$",
                  "parm:\\s+debug_level:scfg debug level$", "parmtype: debug_level:int$"):
        checks.expect(re.search(field, modinfo, re.M) is not None,
                      f"modinfo shows no '{field}'", modinfo)

    # The slab debugger saw the store's mutex while it was loaded (so it sees the
    # modules' allocations at all), and nothing else was left behind.
    held = "\n".join(sections.get("held ax_osal loaded", []))
    checks.expect(re.search(r"^\s*1 ax_mutex_init\+", held, re.M) is not None,
                  "the leak check saw no mutex of the loaded store", held)
    for key in ("held vuzarad", "held ax_osal loaded", "held ax_osal unloaded",
                "held ax_osal at the end"):
        checks.expect(values.get(key) == "0", f"{key}: {values.get(key)} allocation sites",
                      "\n".join(sections.get(key, [])))
    # The modules ran with the kernel's mitigations of CPU flaws in force (the
    # C++ objects take the kernel's retpoline and return-thunk flags).
    mitigations = sections.get("mitigations", [])
    states = [line.partition(":")[2] for line in mitigations]
    checks.expect(any(s.startswith("Mitigation") for s in states)
                  and not any(s.startswith("Vulnerable") for s in states),
                  "the kernel did not run with its CPU flaws mitigated", "\n".join(mitigations))
    # With that umask a file created as 0664 would come out 0644 unless the layer
    # gives it its exact mode.
    checks.expect(values.get("umask") == "0022", f"init's umask is {values.get('umask')}")
    # The view is root's alone (it shows the whole configuration) and goes with the
    # module.
    checks.expect(values.get("view") == "400", f"the debugfs view's mode is {values.get('view')}")
    checks.expect(values.get("view-after-unload") == "gone",
                  f"the debugfs view after the unload: {values.get('view-after-unload')}")
    for key in ("config", "config3"):
        checks.expect(values.get(key) == "664 scfg.txt scfg.txt.lock",
                      f"/config after the writes: '{values.get(key)}' "
                      "(the file keeps its mode 664; no temporary file is left, the "
                      "writers' lock file stays)")

    printk = values.get("printk", "").split()
    default_level = int(printk[1]) if len(printk) > 1 else 4
    segments = kernel_segments(dmesg)

    checks.expect(segments.get("end") == [], "messages after the last unload",
                  "\n".join(show(r) for r in segments.get("end", [])))
    check_world(checks, values, segments)
    if checks.expect(args.tool.exists(), f"no host tool at {args.tool}"):
        compare_with_host(checks, args, sections, segments, default_level)
        check_board_tool(checks, args, sections, values)

    if not args.dtb:
        print("boot-test: not covered: the device-tree overrides (the board has no device tree)")
    for failure in checks.failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    print(f"boot-test: {checks.passed} passed, {checks.failed} failed")
    if args.counts:
        args.counts.write_text(f"{checks.passed} {checks.failed}\n")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
