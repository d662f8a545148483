#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Judges the allocation-failure sweep (tests/debug-kernel/sweep-init).

For each allocation that a start-up or a write makes with one of the project's
modules on its call stack, failed alone, one line: where it was, what came of
it and whether that is sound.  Sound is: the allocation that failed is the one
the clean run made at that count; the start-up goes on and says what it lost,
or the write returns an error, or saves the value, or says that the value is
kept in memory only; the file holds its old or its new content; no temporary
file is left; kmemleak finds nothing; the store unloads and loads again; and
the kernel reports nothing.  The allocations that the kernel makes on its own
(exec and the module loader) are counted and left out.

    check_sweep.py SERIAL_LOG
"""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "qemu"))
import guest_log  # noqa: E402
import kernel_reports  # noqa: E402

WRITE_KEY = "CFG_ID_CUSTOMER_BIT"
WRITE_RESULT = re.compile(r"scfg-client: \$ write " + WRITE_KEY + r" \S+ => (\d+)$")
KEPT = f"; {WRITE_KEY} is kept in memory only"
INJECTED = "FAULT_INJECTION: forcing a failure."
# What the fault injection's own report prints: its header, the call stack
# ("callee [module] from caller+0x2c/0xac [module]") and the exception frame.
INJECTION_LINES = re.compile(
    r"FAULT_INJECTION|name failslab|CPU: \d+ PID:|Hardware name:| from |Exception stack"
    r"|^[0-9a-f]{4}: ")
# The modules whose lines an attempt's log is judged by; of other subsystems
# only warnings count.
MODULES = ("vuzarad: ", "ax_osal: ", "scfg-client: ")
FRAME = re.compile(r"(\S+?)(?:\+0x[0-9a-f]+/0x[0-9a-f]+)? \[(vuzarad|ax_osal|scfg_client)\]")


def parse(text):
    """Top-level "=== key value" lines and sections, and the attempts, each with
    its own values and sections."""
    top = {"values": {}, "sections": {}}
    attempts, where, section = [], top, None
    for line in text.replace("\r", "").split("\n"):
        if line.startswith("=== BEGIN attempt "):
            kind, n = line[len("=== BEGIN attempt "):].split()
            where = {"kind": kind, "n": int(n), "values": {}, "sections": {}}
            attempts.append(where)
        elif line.startswith("=== END attempt "):
            where = top
        elif line.startswith("=== BEGIN "):
            section = line[len("=== BEGIN "):]
            where["sections"][section] = []
        elif line.startswith("=== END "):
            section = None
        elif section is not None:
            where["sections"][section].append(line)
        elif line.startswith("=== pid "):
            where.setdefault("pids", []).append(int(line.split()[2]))
        elif line.startswith("=== "):
            key, _, value = line[4:].partition(" ")
            where["values"][key] = value.strip()
    return top, attempts


def leaked_blocks(lines):
    """kmemleak's report: each block's text and the process id that allocated it."""
    blocks = []
    for line in lines:
        if line.startswith("unreferenced object"):
            blocks.append({"text": [line.strip()], "pid": None})
        elif blocks:
            blocks[-1]["text"].append(line.strip())
            m = re.search(r'comm "[^"]*", pid (\d+)', line)
            if m:
                blocks[-1]["pid"] = int(m.group(1))
    return blocks


def records(lines):
    """The modules' dmesg -r lines and every warning, as (level, text), the store's
    without its name."""
    return stripped(guest_log.own_records(guest_log.records(lines), MODULES))


def stripped(recs):
    return [(level, text.removeprefix("vuzarad: ")) for _, level, text in recs]


def demangle(names):
    """Plain function names: C++ ones demangled, without their parameters."""
    if not names:
        return []
    done = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    plain = done.stdout.split("\n")[:len(names)] if done.returncode == 0 else names
    return [re.sub(r"\(.*$", "", name) for name in plain]


def split_injections(log):
    """The project's functions on the stack of each injected failure, and the
    records of the log outside the injections' reports (records())."""
    stacks, rest, current = [], [], None
    for facility, level, text in guest_log.records(log):
        if INJECTED in text:
            current = []
            stacks.append(current)
            continue
        if current is not None and INJECTION_LINES.search(text):
            for name, _ in FRAME.findall(text):
                if not current or current[-1] != name:
                    current.append(name)
            continue
        current = None
        rest.append((facility, level, text))
    return stacks, stripped(guest_log.own_records(rest, MODULES))


def judge(attempt, top, clean, leaks):
    v, s = attempt["values"], attempt["sections"]
    log = s.get("log", [])
    problems, said = [], []
    site = v.get("site", "").split("<")

    stacks, own = split_injections(log)
    if len(stacks) != 1:
        problems.append(f"{len(stacks)} allocations failed, not one")
    elif stacks[0][:len(site)] != site:
        problems.append("the failed allocation was made by " + "<".join(stacks[0]) + ", not by the traced site")

    file_state = {top["values"].get("old"): "old", clean["values"].get("new"): "new"}.get(v.get("file"))
    clean_startup = records(clean["sections"].get("startup log", []))
    if attempt["kind"] == "startup":
        if file_state != "old":
            problems.append("start-up changed the file")
        first = own[:own.index((6, "SCFG initialize done."))] if (6, "SCFG initialize done.") in own else own
        new = [f"<{level}>{text}" for level, text in first if (level, text) not in clean_startup]
        if v.get("loader") == "0":
            outcome = "started"
            if (6, "SCFG initialize done.") not in own:
                problems.append("the start-up did not finish")
        else:
            outcome = "the load failed"
        if new:
            said = new
        else:
            problems.append("nothing said what was lost")
        if v.get("loader") == "0" and v.get("unloaded") != "0":
            problems.append("the store did not unload")
    else:
        results = [int(m.group(1)) for m in (WRITE_RESULT.search(text) for _, text in own) if m]
        kept = [f"<{level}>{text}" for level, text in own if text.endswith(KEPT)]
        if len(results) != 1:
            problems.append(f"{len(results)} write results")
            outcome = "no result"
        elif results[0] != 0:
            outcome = f"returned {results[0]}"
        elif file_state == "new":
            outcome = "saved"
        elif kept:
            outcome = "kept in memory only"
            said = kept
        else:
            outcome = "returned 0"
            problems.append("the file does not hold the value, and nothing said so")
        if file_state is None:
            problems.append("the file holds neither its old nor its new content")
        if v.get("unloaded") != "0":
            problems.append("the store did not unload")
    # The writers' lock file stays beside the file once a write has taken it.
    if v.get("folder") not in ("scfg.txt", "scfg.txt scfg.txt.lock"):
        problems.append(f"the folder holds: {v.get('folder')}")
    for block in leaks:
        problems.append("kmemleak: " + " / ".join(block["text"][:12]))
    if v.get("reloaded") != "0":
        problems.append("the store did not load and unload again")
    found = kernel_reports.reports("\n".join(log))
    if found:
        problems.append("the kernel reported:\n" + "\n\n".join(found))

    words = f"; said \"{said[0]}\"" if said else ""
    facts = f"{outcome}{words}; file {file_state or 'other'}"
    return facts, problems


def main():
    text = Path(sys.argv[1]).read_text(encoding="latin-1")
    top, attempts = parse(text)
    clean = next((a for a in attempts if a["kind"] == "clean"), {"values": {}, "sections": {}})
    tried = [a for a in attempts if a["kind"] != "clean"]
    # Whose each leaked block is: the attempt whose command allocated it.
    leaks = leaked_blocks(top["sections"].get("kmemleak", []))
    owner = {pid: a for a in attempts for pid in a.get("pids", [])}
    by_attempt = {}
    for block in leaks:
        by_attempt.setdefault(id(owner.get(block["pid"])), []).append(block)

    passed = failed = 0
    left_out = {}
    for kind in ("startup", "write"):
        sites = top["sections"].get(f"{kind} sites", [])
        left_out[kind] = sum(1 for line in sites if line.endswith(" -"))
        ours = [line for line in sites if line.strip() and not line.endswith(" -")]
        numbers = {a["n"] for a in tried if a["kind"] == kind}
        if not ours:
            print(f"sweep: FAIL no {kind} allocation of the project's was found in the trace")
            failed += 1
        for line in ours:
            n = int(line.split()[0])
            if n not in numbers:
                print(f"sweep: FAIL {kind} #{n}: not tried")
                failed += 1

    for attempt in tried:
        site = attempt["values"].get("site", "")
        names = " < ".join(demangle(site.split("<")))
        facts, problems = judge(attempt, top, clean, by_attempt.get(id(attempt), []))
        verdict = "pass" if not problems else "FAIL"
        print(f"sweep: {verdict} {attempt['kind']} #{attempt['n']} ({names}): {facts}")
        for problem in problems:
            print(f"    {problem}")
        if problems:
            failed += 1
        else:
            passed += 1

    # The clean runs, the boot and the blocks of no attempt.
    problems = []
    if "kmemleak" not in top["sections"]:
        problems.append("no kmemleak report was printed")
    for block in by_attempt.get(id(clean), []) + by_attempt.get(id(None), []):
        problems.append("kmemleak, outside the attempts: " + " / ".join(block["text"][:12]))
    outside = [lines for name, lines in top["sections"].items()] + \
        [lines for lines in clean["sections"].values()]
    for report in kernel_reports.reports("\n".join(line for lines in outside for line in lines)):
        problems.append(f"the kernel reported, outside the attempts:\n{report}")
    for problem in problems:
        print(f"sweep: FAIL {problem}")
    if problems:
        failed += 1
    else:
        passed += 1
    print(f"sweep: left out {left_out['startup']} allocations of the start-up's load and "
          f"{left_out['write']} of the writer's that the kernel makes on its own (exec and "
          "the module loader; failing the loader's unwind_table_add oopses 32-bit ARM)")
    print(f"sweep: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
