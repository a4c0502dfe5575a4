#!/usr/bin/env python3
"""Reads what an installer left in a Wine prefix, for tests/packaging/win32_install.sh.

  wine_prefix.py values REGFILE KEY    the key's values, one "name=value" a line
  wine_prefix.py keys REGFILE          every key's name, one a line
  wine_prefix.py link LNKFILE PATH     succeeds when the shortcut names PATH

REGFILE is one of the prefix's system.reg and user.reg, which Wine writes once its server
has ended; KEY is written as there, e.g. Software\\Microsoft\\Windows\\CurrentVersion\\Run.
"""
import re
import sys

sys.stdout.reconfigure(errors="backslashreplace")


def unescape(text):
    """Wine's registry escapes: \\\\, \\", \\n and the like, and \\xHHHH for other characters."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2 :])
            if m:
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
        out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
        i += 2
    return "".join(out)


def read_keys(path):
    """The file's keys, each a list of its raw value lines, continuation lines joined."""
    keys = {}
    current = None
    pending = ""
    with open(path, encoding="ascii", errors="replace") as regfile:
        for line in regfile:
            line = line.rstrip("\n")
            if pending:
                line = pending + line.lstrip()
                pending = ""
            if line.endswith("\\") and current is not None and not line.startswith("["):
                pending = line[:-1]
                continue
            header = re.match(r"^\[(.*)\](?: \d+)?$", line)
            if header:
                current = unescape(header.group(1))
                keys[current] = []
            elif current is not None and line and not line.startswith(("#", ";")):
                keys[current].append(line)
    return keys


def parse_value(line):
    m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
    if not m:
        return None
    name = "@" if m.group(1) == "@" else unescape(m.group(2))
    data = m.group(3)
    if data.startswith('"') and data.endswith('"'):
        data = unescape(data[1:-1])
    return name, data


def main(argv):
    if len(argv) == 4 and argv[1] == "values":
        wanted = argv[3].lower()
        for key, lines in read_keys(argv[2]).items():
            if key.lower() == wanted:
                for line in lines:
                    value = parse_value(line)
                    if value:
                        print(f"{value[0]}={value[1]}")
                return 0
        return 1
    if len(argv) == 3 and argv[1] == "keys":
        for key in read_keys(argv[2]):
            print(key)
        return 0
    if len(argv) == 4 and argv[1] == "link":
        with open(argv[2], "rb") as link:
            data = link.read()
        target = argv[3]
        found = target.encode("utf-16-le") in data or target.encode("gbk") in data
        return 0 if found else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
