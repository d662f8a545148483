#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-only
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/<target>/.

The seeds are the documented example lines, values and files of the store and the
bundled example board (examples/), in each target's input format (see the comment
at the top of each *_fuzzer.cpp).  The corpora are kept in version control; run
this again after changing an input format or the examples, and commit the result.
"""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
CORPUS = os.path.join(HERE, "corpus")

TREE_MARKER = b"\n%dt%\n"
NBSP = b"\xa0"


def catalogue():
    """Item name -> (id, type, length), in table order."""
    items = {}
    with open(os.path.join(TOP, "core", "registry", "catalogue.def")) as f:
        for line in f:
            m = re.match(r"ITEM\((\w+),\s*(\w+),\s*(\d+),", line)
            if m:
                items[m.group(2)] = (len(items), m.group(1), int(m.group(3)))
    return items


ITEMS = catalogue()


def example_file():
    with open(os.path.join(TOP, "examples", "board.txt"), "rb") as f:
        return f.read()


def example_overrides():
    """The options properties of examples/board.dts as NAME=VALUE lines."""
    with open(os.path.join(TOP, "examples", "board.dts"), "rb") as f:
        dts = f.read()
    return [(m.group(1), m.group(2)) for m in re.finditer(rb'(\w+) = "([^"]*)";', dts)
            if m.group(1) != b"compatible"]


# Configuration lines: the grammar's documented cases and the example file's lines.
GRAMMAR_LINES = [
    b"", b"   ", b"# comment", b"[section]", b"[x] INT CFG_ID_X = 1;",
    b"  INT CFG_ID_X = 1; # trailing", b"INT CFG_ID_X = 1 # no semicolon", b"INT CFG_ID_X = 1",
    b"INT CFG_ID_[X] = 1;", b"FLOAT CFG_ID_X = 1;", b"int CFG_ID_X = 1;", b"X INT CFG_ID_X = 1;",
    b";", b"INT;", b"INT CFG_ID_X 1;", b"INTEGER CFG_ID_X = 1;", b"CHAR ARRAY CFG_ID_A = 1;",
    b"CHARX CFG_ID_A = 5;", b"INTCFG_ID_X=1;", b"INT = 1;", b"INT CFG ID X = 1;", b"INT 7 = 5;",
    b"INT CFG_ID_X == 1;", b"INT CFG_ID_X = a=b;", b"INT CFG_ID_X = ;",
    b"INT CFG_ID_X = 1;INT CFG_ID_Y = 2;", b"CHAR-ARRAY CFG_ID_A = {0x1, 0x2 ,0x3};",
    b"INT-ARRAY CFG_ID_A = {1,2}, {3};", b"INT CFG_ID_X = {{1}};", b"INT CFG_ID_X = 1};",
    b"INT CFG_ID_X = {1;", b"INT CFG_ID_X = }{;", b"STRING CFG_ID_S = {abc};",
    b"STRING CFG_ID_S = {abc;", b"STRING CFG_ID_S = hello world;", b"STRING CFG_ID_S = a]b;",
    b"STRINGS CFG_ID_S = {a};", b"MAC CFG_ID_M = 00:11:22:33:44:55;",
    b"\t\x0b\x0c\r" + NBSP,
    b"\x0b\x0c" + NBSP + b"INT\x0b CFG_ID_X" + NBSP + b" = 1;",
    b"\x01INT CFG_ID_X = 1;",
    b"INT\tCFG_ID_X\t=\t1\t;",
    b"INT CFG_ID_X = 1;\r",
    b"INT CFG_ID_X = 1\r;",
    b"INT CFG_ID_X = \x0b1\x0c;",
    b'STRING CFG_ID_S = "hello world";',
    b'STRING CFG_ID_S = "a\tb\rc";',
    b'INT CFG_ID_X = "";',
    b'INT CFG_ID_X = "1 2";',
    b'STRING CFG_ID_S = a"b"c;',
    b'STRING CFG_ID_S = "a;b";',
    b'STRING CFG_ID_S = "a#b";',
    b'STRING CFG_ID_S = {"a b"};',
    b'INT CFG_ID_X = "{1";',
    b'INT CFG_ID_X = {1 "2 3"};',
    b'INT CFG_ID_X = {"1}"};',
    b"CHAR CFG_ID_DATAPATH_MODE = 0x3; # keep me",
    b"  CHAR   CFG_ID_DATAPATH_MODE=0x3;   trailing text",
    b"CHAR CFG_ID_DATAPATH_MODE = 3; CHAR CFG_ID_BATTERY_BACKUP = 4;",
    b"CHAR DATAPATH_MODE = 0x3;", b"CHAR 4 = 0x3;", b"CHAR cfg_id_datapath_mode = 3;",
    b"CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};",
    b'STRING CFG_ID_ETH_INTF0_NAME = "eth 1";',
    b"CHAR" + b" " * 11 + b" CFG_ID_DATAPATH_MODE" + b" " * 47 + b" = 0x07;",
]


def example_lines():
    return [line for line in example_file().split(b"\n") if line]


# Value texts per type, in parse_pairs order: CHAR-ARRAY, CHAR, INT-ARRAY, INT, MAC,
# STRING.
TYPE_ROWS = ["CHAR_ARRAY", "CHAR", "INT_ARRAY", "INT", "MAC", "STRING"]
VALUE_TEXTS = {
    "CHAR": [b"0x1f", b"0X1F", b"+0x1f", b"017", b"0377", b"0", b"7\n", b"256", b"0400", b"08",
             b"0x", b"-1", b" 7", b"7 ", b"7\n\n", b"7\r", b"+", b"++1", b""],
    "INT": [b"4294967295", b"0xffffffff", b"037777777777", b"0X1234ABCD", b"4294967296",
            b"0x100000000", b"040000000000", b"-1", b"8196"],
    "STRING": [b"hello world", b"", b"eth0", b"0123456789abcdef", b"0123456789abcdefOVERFLOW",
               b"VLMR", b"SFU-1G r2"],
    "MAC": [b"aa:bb:cc:dd:ee:ff", b"Aa:bB:cc:dd:ee:ff", b"00:11:22:33:44:55:66",
            b"00:11:22:33:44:55 trailing", b"00-11-22-33-44-55", b"0:11:22:33:44:55",
            b"00:11:22:33:44:5", b" 00:11:22:33:44:55", b""],
    "CHAR_ARRAY": [b"1, 2 ,3", b"\t1,2\n", b"0x1,017,9", b"", b",", b"1,,2", b"1,2,", b"1 2",
                   b"255,256", b"1,2", b"0x2,0x0,0x1,0x0", b",".join([b"1"] * 512),
                   b",".join([b"1"] * 513)],
    "INT_ARRAY": [b" 0x10 , 020 , 16 ", b"4294967295,4294967296", b"0x1,0x600,0x0",
                  b",".join([b"0xFFFFFFFF"] * 128), b",".join([b"7"] * 129)],
}


def length_indices(type_name):
    """The distinct lengths of a type in table order, as the parsers target counts them."""
    lengths = []
    for _, (_, t, length) in sorted(ITEMS.items(), key=lambda kv: kv[1][0]):
        if t == type_name and length not in lengths:
            lengths.append(length)
    return range(len(lengths))


def startup_seeds():
    board = example_file()
    tree = b"\x00" + b"\n".join(n + b"=" + v for n, v in example_overrides())
    overrides = (b"\x00" + b"name=options\n" + b"CFG_ID_DATAPATH_MODE=0x9\n" + b"empty-text=\n"
                 + b"no-value\n" + b"MAC_ADDRESS=00:11:22:33:44:55\n" + b"1=0x12\n"
                 + b"NOPE=1\n" + b"DATAPATH_MODE=0xa")
    odd = (b"\x08" + b"compatible=x\n" + b"Name=1\n" + b"API_VERSION={1,2}\n" + b"HW_VERSION=1,2\n"
           + b"MIRROR_VLAN:\x00\x00\x00\x05\n" + b"MODEL_NAME=ab\x00cd\n"
           + b"ETH_INTF1_NAME=lan 1")
    files = [
        board, b"", b"\n\n\n", b"# only a comment\n[section]\n\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\n", b"CHAR CFG_ID_DATAPATH_MODE = 3;",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\r\nINT CFG_ID_BATTERY_BACKUP = 9;\r\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\rINT CFG_ID_BATTERY_BACKUP = 9;\r",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\x00INT CFG_ID_BATTERY_BACKUP = 9;",
        b"\x00CHAR CFG_ID_DATAPATH_MODE = 3;\nINT CFG_ID_BATTERY_BACKUP = 9;\n",
        b"CHAR CFG_ID_DATAPATH_MODE\x00 = 3;\n",
        b"INT CFG_ID_BATTERY_BACKUP = 7;\nCHAR CFG_ID_WAN_PORT_ID = 3\nCHAR CFG_ID_OMCC_VERSION = 1;\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\nFLOAT CFG_ID_X = 1;\n",
        b"INT CFG_ID_NOPE = 1;\nCHAR CFG_ID_DATAPATH_MODE = 3;\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 300;\nCHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_DATAPATH_MODE = 4;\n",
        b"CHAR DATAPATH_MODE = 3;\nINT 1 = 9;\n",
        b'CHAR-ARRAY CFG_ID_API_VERSION = {0x2, 0x9};\nSTRING CFG_ID_ETH_INTF0_NAME = "eth 1";\n',
    ]
    seeds = {}
    for i, content in enumerate(files):
        seeds["file-%02d" % i] = b"\x00" + content
    seeds["board"] = b"\x00" + board + TREE_MARKER + tree
    seeds["board-debug"] = b"\x09" + board + TREE_MARKER + tree
    seeds["overrides"] = b"\x08CHAR CFG_ID_DATAPATH_MODE = 3;\n" + TREE_MARKER + overrides
    seeds["odd-values"] = b"\x00" + TREE_MARKER + odd
    for shape in (1, 2, 4, 8, 9):
        seeds["shape-%d" % shape] = b"\x00" + board + TREE_MARKER + bytes([shape]) + tree[1:]
    return seeds


def write_seed(flags, name, value, content):
    item_id, _, length = ITEMS[name]
    value = value.ljust(64, b"\x00")
    assert len(value) == 64
    return bytes([flags, item_id & 0xff, item_id >> 8]) + value + content


def rewrite_seeds():
    board = example_file()
    line = b"CHAR" + b" " * 11 + b" CFG_ID_DATAPATH_MODE" + b" " * 47 + b" = 0x07;"
    battery = b"INT CFG_ID_BATTERY_BACKUP = 0x2;"
    files = [
        b"", b"\n", battery + b"\n", battery, b"   ", b"# comment", battery + b"\x00",
        battery + b"\nCHAR CFG_ID_DATAPATH_MODE = 0x3; # keep me\n" + battery + b"\n",
        b"  CHAR   CFG_ID_DATAPATH_MODE=0x3;   trailing text\n",
        battery + b"\r\nCHAR CFG_ID_DATAPATH_MODE = 3;\r\n" + battery + b"\r\n",
        battery + b"\nCHAR CFG_ID_DATAPATH_MODE = 3;",
        b"[s]\n# c\n\nCHAR CFG_ID_DATAPATH_MODE = 3;\n",
        b"INT CFG_ID_DATAPATH_MODE = 3;\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3; CHAR CFG_ID_BATTERY_BACKUP = 4;\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\nCHAR CFG_ID_DATAPATH_MODE = 5;\n",
        b"CHAR DATAPATH_MODE = 0x3;\n", b"CHAR 4 = 0x3;\n", b"CHAR cfg_id_datapath_mode = 3;\n",
        b"FLOAT CFG_ID_X = 1;\nCHAR CFG_ID_DATAPATH_MODE = 3;\n",
        b"CHAR CFG_ID_DATAPATH_MODE = 3;\nFLOAT CFG_ID_X = 1;\n",
        line + b"\n",
    ]
    seeds = {}
    for i, content in enumerate(files):
        seeds["datapath-%02d" % i] = write_seed(i % 4, "DATAPATH_MODE", b"\x07", content)
    seeds["board-mac"] = write_seed(0, "MAC_ADDRESS", bytes.fromhex("001a7e421000"), board)
    seeds["board-string"] = write_seed(1, "ETH_INTF0_NAME", b"eth0", board)
    seeds["board-blank"] = write_seed(2, "MODEL_NAME", b"SFU-1G r2", board)
    seeds["board-full"] = write_seed(3, "MODEL_NAME", b"0123456789abcdef", board)
    seeds["board-refused"] = write_seed(0, "ETH_INTF1_NAME", b"a;b", board)
    seeds["board-quote"] = write_seed(1, "ETH_INTF1_NAME", b'a"b', board)
    seeds["board-empty"] = write_seed(2, "ETH_INTF1_NAME", b"", board)
    seeds["board-high"] = write_seed(3, "ETH_INTF1_NAME", b"{\xe9}", board)
    seeds["board-array"] = write_seed(4, "NI0_DRV_INIT", bytes.fromhex("010000000006000000000000"),
                                      board)
    seeds["board-api"] = write_seed(8, "API_VERSION", b"\x02\x09", board)
    seeds["board-long"] = write_seed(0, "FAKE_WAN_MC_VID", bytes(range(64)), board)
    seeds["board-secret"] = write_seed(8, "PASSWD", b"secret-pass!", board)
    # Found by this target: a name shorter than "CFG_ID_" at the end of the file.
    seeds["finding-short-name"] = write_seed(0, "DATAPATH_MODE", b"\x07", battery + b"\nCHAR = 5;")
    return seeds


def parsers_seeds():
    seeds = {}
    for row, type_name in enumerate(TYPE_ROWS):
        for text_index, text in enumerate(VALUE_TEXTS[type_name]):
            for length_index in length_indices(type_name):
                if length_index > 3 and text_index % 4:
                    continue
                seeds["%s-%02d-%02d" % (type_name.lower(), text_index, length_index)] = (
                    bytes([row, length_index]) + text)
    return seeds


def grammar_seeds():
    seeds = {}
    for i, line in enumerate(GRAMMAR_LINES):
        seeds["line-%02d" % i] = line
    for i, line in enumerate(example_lines()):
        seeds["example-%02d" % i] = line
    return seeds


def lookup_seeds():
    """Keys: a name of each length the catalogue has, its "CFG_ID_" form, numbers,
    and a few near misses."""
    seeds = {}
    by_length = {}
    for name in catalogue():
        by_length.setdefault(len(name), name)
    for length, name in sorted(by_length.items()):
        seeds["name-%02d" % length] = name.encode()
        seeds["prefixed-%02d" % length] = b"CFG_ID_" + name.encode()
    for key in [b"0", b"7", b"580", b"581", b"+12", b"0x10", b" 5", b"CFG_ID_", b"CFG_ID_CFG_ID_PASSWD",
                b"PASSWD_", b"passwd", b""]:
        seeds["key-%s" % (key.hex() or "empty")] = key
    return seeds


def write(target, seeds):
    folder = os.path.join(CORPUS, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print("%s: %d seeds" % (target, len(seeds)), file=sys.stderr)


def main():
    write("line_grammar", grammar_seeds())
    write("parsers", parsers_seeds())
    write("startup", startup_seeds())
    write("rewrite", rewrite_seeds())
    write("lookup", lookup_seeds())


if __name__ == "__main__":
    main()
