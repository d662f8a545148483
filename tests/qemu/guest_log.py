# SPDX-License-Identifier: GPL-2.0-only
"""What the guests of the qemu boots leave for the host, and the checks made on it.

Every boot relates the steps of its init to the kernel's messages through one
ordered record: init writes its markers to /dev/kmsg, so they sit in the
kernel's log among the modules' lines in the order they happened, and the host
reads that log (the guest's `dmesg -r`, printed between "=== BEGIN dmesg" and
"=== END dmesg" once the guest is done, or the console of a boot whose console
shows every record, which prints them in the log's order).  How the serial
console interleaves the kernel's lines with what user space writes to it is
never read.

Of the kernel's records a check takes the modules' own lines (their prefixes)
and those of level 4 or more urgent from anywhere; what other subsystems say
for information (x86's clocksource switch a second after boot, say) is not the
store's business and is dropped.
"""
import re

# dmesg -r's prefix: facility << 3 | level.
RECORD = re.compile(r"<(\d+)>(.*)$")
KERNEL_FACILITY = 0
USER_FACILITY = 1
WARNING_LEVEL = 4

# The kernel's own notes on loading an unsigned out-of-tree module.
KERNEL_NOTES = re.compile(
    r"(loading out-of-tree module taints kernel\."
    r"|module verification failed: signature and/or required key missing - tainting kernel)$"
)
# A kernel whose text is too large for direct branches from the module area (the
# debug kernel, scripts/debug-kernel-test) reaches its functions through veneers in
# the module's .plt section, which have no unwind entries: a stack trace taken while
# one runs (an interrupt's, say) ends there with this line.  It says nothing about
# the module; only this exact line, for an address in the module area, is dropped.
VENEER_UNWIND = re.compile(r"unwind: Index not found bf[0-9a-f]{6}$")
# What the kernel says when emulation on a loaded host stalls the guest: a timer
# interrupt that took long, x86's boot-time check of the 8254 timer's routing,
# which a stalled guest fails ("MP-BIOS bug: 8254 timer not connected to
# IO-APIC", then a fallback that works), and the clocksource watchdog's verdict
# on a TSC that a stalled processor left behind the other's.  None concerns the
# store.
EMULATION_STALL = re.compile(r"hrtimer: interrupt took \d+ ns$|MP-BIOS bug: 8254 timer not connected to IO-APIC$"
                             r"|^clocksource: |^tsc: Marking TSC unstable|^sched_clock: Marking unstable"
                             r"|^TSC found unstable after boot")
# Anything the kernel says when something went wrong; whole words, so that no
# "loops" or "debug " is taken for one.
KERNEL_TROUBLE = re.compile(
    r"\bOops\b|WARNING:|\bBUG[: ]|Call trace|Backtrace:|Unable to handle|Internal error"
    r"|Modules linked in|UBSAN|refcount_t|corruption|Redzone|Poison overwritten"
    r"|Object already free|left open|general protection|kernel panic",
    re.IGNORECASE,
)


def is_harmless(text):
    """A warning of the kernel's that concerns neither the store nor the test."""
    return bool(KERNEL_NOTES.search(text) or VENEER_UNWIND.match(text)
                or EMULATION_STALL.search(text))


def parse_sections(text):
    """The sections "=== BEGIN x" .. "=== END x" and the "=== key value" lines."""
    sections, values, current = {}, {}, None
    for line in text.replace("\r", "").split("\n"):
        if line.startswith("=== BEGIN "):
            current = line[len("=== BEGIN "):]
            sections[current] = []
        elif line.startswith("=== END "):
            current = None
        elif current is not None:
            sections[current].append(line)
        elif line.startswith("=== "):
            key, _, value = line[4:].partition(": ") if ": " in line else line[4:].partition(" ")
            values[key] = value.strip()
    return sections, values


def records(lines):
    """dmesg -r lines as (facility, level, text); lines of no record are left out."""
    out = []
    for line in lines:
        m = RECORD.match(line.rstrip("\r"))
        if m:
            prefix = int(m.group(1))
            out.append((prefix >> 3, prefix & 7, m.group(2)))
    return out


def is_warning(facility, level, text):
    """A record of the kernel's that fails a boot wherever in the kernel it comes
    from: one at level 4 (warning) or more urgent, or one that names a crash or a
    checker's report.  User space's records (init's) are not the kernel's."""
    if facility != KERNEL_FACILITY or is_harmless(text):
        return False
    return level <= WARNING_LEVEL or bool(KERNEL_TROUBLE.search(text))


def own_records(recs, prefixes):
    """The records a check compares: those of the named modules (prefixes) and
    every warning; other subsystems' information and the kernel's harmless notes
    are dropped.  User space's records (init's markers) are dropped too."""
    return [(facility, level, text) for facility, level, text in recs
            if facility != USER_FACILITY and not is_harmless(text)
            and (text.startswith(prefixes) or is_warning(facility, level, text))]


def marked_segments(recs, marker, prefixes):
    """The compared records after each of init's markers ("MARKER what", written to
    /dev/kmsg), as (level, text), keyed by what the marker says."""
    segments, current = {}, None
    for facility, level, text in recs:
        if facility == USER_FACILITY and text.startswith(marker):
            current = text[len(marker):]
            segments[current] = []
        elif current is not None:
            segments[current] += [(lv, t) for _, lv, t in own_records([(facility, level, text)],
                                                                       prefixes)]
    return segments


def warnings(recs):
    """The texts of every warning record (is_warning)."""
    return [text for facility, level, text in recs if is_warning(facility, level, text)]


class Checks:
    """Counts checks; each failure keeps what it was and what was seen."""

    def __init__(self, report=None):
        self.failures = []
        self.passed = 0
        # Called with each failure's text as it happens (a boot that prints as it
        # goes); otherwise the failures are read at the end.
        self.report = report

    @property
    def failed(self):
        return len(self.failures)

    def expect(self, ok, what, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failures.append(what + (("\n" + detail) if detail else ""))
            if self.report:
                self.report(what, detail)
        return ok

    check = expect
