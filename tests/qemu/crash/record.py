# SPDX-License-Identifier: GPL-2.0-only
"""A boot's record of the configuration disk's requests (recorder.py), and the
guest's marks in it.

Each request is a header "<cQIB" (kind, offset, length, FUA) and, for a write,
its bytes: W write, Z zeroing, T trim (read back as zeros), F flush, M a write to
the disk of marks, the guest's (crash-init): "vuzarad-mark begin N OP" before the
store's write N of OP and "vuzarad-mark end N OP STATUS" once it returned."""
import struct
from dataclasses import dataclass, field

HEADER = struct.Struct("<cQIB")


@dataclass
class Request:
    index: int  # its place in the list, from 0
    kind: str  # "write", "zero", "trim", "flush" or "mark"
    offset: int = 0
    length: int = 0
    fua: bool = False
    data: bytes = b""
    mark: list = field(default_factory=list)  # a mark's words
    number: int = 0  # the request's place in the record, from 0
    whole: tuple = None  # a block of a longer write: (its offset, its length)

    def describe(self):
        if self.kind == "flush":
            return f"request {self.number} (flush)"
        if self.kind == "mark":
            return f"request {self.number} (mark: {' '.join(self.mark)})"
        offset, length = self.whole or (self.offset, self.length)
        part = f", its {self.length} bytes at {self.offset}" if self.whole else ""
        return (f"request {self.number} ({self.kind} of {length} bytes at {offset}{part}"
                f"{', FUA' if self.fua else ''})")


@dataclass
class Op:
    number: int
    name: str
    begin: int  # the index of its begin mark
    end: int = None  # the index of its end mark, None when it never returned
    status: str = ""


def read(path, unit=None):
    """The requests of a record, in order; with `unit`, each write longer than that
    as writes of `unit` bytes each (a disk's cache may keep some blocks of a
    request and lose others)."""
    with open(path, "rb") as f:
        raw = f.read()
    requests, at, number = [], 0, 0
    marks = bytearray(1 << 20)
    kinds = {b"W": "write", b"Z": "zero", b"T": "trim", b"F": "flush", b"M": "mark"}
    while at < len(raw):
        kind, offset, length, fua = HEADER.unpack_from(raw, at)
        at += HEADER.size
        data = b""
        if kind in (b"W", b"M"):
            data = raw[at:at + length]
            at += length
        elif kind in (b"Z", b"T"):
            data = bytes(length)
        r = Request(len(requests), kinds[kind], offset, length, bool(fua), data, number=number)
        number += 1
        if r.kind == "mark":
            # The guest writes a page of the disk of marks for each: its new mark is
            # the sector that changed.
            for sector in range(offset // 512, (offset + length) // 512):
                new = data[sector * 512 - offset:(sector + 1) * 512 - offset]
                if new != marks[sector * 512:(sector + 1) * 512]:
                    r.mark = new.split(b"\n", 1)[0].decode("ascii", "replace").split()[1:]
            marks[offset:offset + length] = data
        if unit and r.kind == "write" and length > unit and offset % unit == 0 and length % unit == 0:
            for piece in range(offset, offset + length, unit):
                requests.append(Request(len(requests), r.kind, piece, unit, r.fua,
                                        data[piece - offset:piece - offset + unit],
                                        number=r.number, whole=(offset, length)))
            continue
        requests.append(r)
    return requests


def ops(requests):
    """The store's writes that the marks delimit, in order."""
    found = []
    for r in requests:
        if r.kind != "mark" or len(r.mark) < 3:
            continue
        if r.mark[0] == "begin":
            found.append(Op(int(r.mark[1]), r.mark[2], r.index))
        elif r.mark[0] == "end":
            op = next(o for o in found if o.number == int(r.mark[1]))
            op.end = r.index
            op.status = r.mark[3] if len(r.mark) > 3 else ""
    return found
