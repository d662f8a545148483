# SPDX-License-Identifier: GPL-2.0-only
"""The states that a power cut can leave on a disk with a volatile write cache,
from a record of its requests.

A flush makes every write before it durable; a FUA write is durable once done
(the recorder handles one request at a time, so once the next has come).  The
other writes since the last flush, the stretch, are in the cache: at a cut the
disk may have kept any subset of them, in any order.  The states:
  - every prefix: for each point between two requests, the image with every write
    up to there (a disk that writes in order);
  - at the end of each stretch (its flush, or the record's end), the stretch's
    writes kept in every subset when there are at most FULL of them, and otherwise
    every subset that keeps at most k of them or loses at most k.
A subset at the stretch's end holds every subset at an earlier point of it, and is
judged by the stricter rule of the later point (more writes returned by then).
A request is the unit: a cut keeps or loses a write request whole."""
from dataclasses import dataclass
from itertools import combinations

FULL = 10  # stretches of up to this many writes are tried in every subset


@dataclass(frozen=True)
class State:
    base: int  # the index of the stretch's first request: everything before is on the disk
    kept: tuple  # the indexes of the stretch's writes that the disk kept
    point: int  # the requests that had reached the disk: the cut came after request point - 1
    lost: tuple = ()  # the stretch's writes up to `point` that the disk lost


def is_write(r):
    return r.kind in ("write", "zero", "trim")


def stretches(requests):
    """(first index, end index) of each run of requests between two flushes."""
    start = 0
    for r in requests:
        if r.kind == "flush":
            yield start, r.index
            start = r.index + 1
    yield start, len(requests)


def subsets(optional, k):
    n = len(optional)
    if n <= FULL:
        sizes = range(n + 1)
    else:
        sizes = sorted(set(range(min(k, n) + 1)) | set(range(max(n - k, 0), n + 1)))
    for size in sizes:
        yield from combinations(optional, size)


def of_stretch(requests, start, end, k):
    """The states of one stretch, each once (a subset at the stretch's end is judged
    at the end's point; a prefix at its own)."""
    writes = [r.index for r in requests[start:end] if is_write(r)]
    fixed = tuple(i for i in writes if requests[i].fua)
    optional = [i for i in writes if not requests[i].fua]
    seen = set()
    for point in range(start, end + 1):
        kept = tuple(i for i in writes if i < point)
        seen.add(kept)
        yield State(start, kept, point)
    for chosen in subsets(optional, k):
        kept = tuple(sorted(fixed + chosen))
        if kept in seen:
            continue
        seen.add(kept)
        yield State(start, kept, end, tuple(i for i in optional if i not in chosen))


def count(requests, k):
    return sum(1 for s, e in stretches(requests) for _ in of_stretch(requests, s, e, k))
