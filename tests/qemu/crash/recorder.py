# SPDX-License-Identifier: GPL-2.0-only
"""An nbdkit plugin (nbdkit python recorder.py image=IMG record=LOG): a disk that
holds IMG in memory and records every request that changes it or asks for
durability, in the order it handles them: writes with their bytes, zeroing and
trimming, flushes, and the FUA flag.  The export "marks" is a second disk of 1 MiB
whose writes are recorded as marks, in the same order: the guest's notes of where
it is.  Requests of both are handled one at a time, so the order recorded is the
order in which they reached the disks and completed.  The image itself is never
written: the record and the image before it are the boot.  The record's format
is record.py's."""
import io
import struct

import nbdkit

API_VERSION = 2

disk = None
marks = bytearray(1 << 20)
record = None
paths = {}
MARKS = "marks"


def config(key, value):
    paths[key] = value


def config_complete():
    global disk, record
    with io.open(paths["image"], "rb") as f:
        disk = bytearray(f.read())
    record = io.open(paths["record"], "wb")


def thread_model():
    return nbdkit.THREAD_MODEL_SERIALIZE_ALL_REQUESTS


def open(readonly):
    return nbdkit.export_name()


def list_exports(readonly, is_tls):
    return ["", MARKS]


def get_size(h):
    return len(marks) if h == MARKS else len(disk)


def can_write(h):
    return True


def can_flush(h):
    return True


def can_fua(h):
    return nbdkit.FUA_NATIVE


def can_trim(h):
    return True


def can_zero(h):
    return True


def can_multi_conn(h):
    return False


def note(kind, offset, length, flags, data=b""):
    fua = 1 if flags & nbdkit.FLAG_FUA else 0
    record.write(struct.pack("<cQIB", kind, offset, length, fua) + data)
    record.flush()


def pread(h, buf, offset, flags):
    buf[:] = (marks if h == MARKS else disk)[offset:offset + len(buf)]


def pwrite(h, buf, offset, flags):
    if h == MARKS:
        marks[offset:offset + len(buf)] = buf
        note(b"M", offset, len(buf), flags, bytes(buf))
        return
    disk[offset:offset + len(buf)] = buf
    note(b"W", offset, len(buf), flags, bytes(buf))


def zero(h, count, offset, flags):
    if h == MARKS:
        return
    disk[offset:offset + count] = bytes(count)
    note(b"Z", offset, count, flags)


def trim(h, count, offset, flags):
    if h == MARKS:
        return
    # A trimmed range reads back as zeros here, as the file plugin's holes do.
    disk[offset:offset + count] = bytes(count)
    note(b"T", offset, count, flags)


def flush(h, flags):
    if h == MARKS:
        return
    note(b"F", 0, 0, 0)
