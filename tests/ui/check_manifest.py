#!/usr/bin/env python3
"""Checks that Windows programs (PE32 or PE32+) carry the application
manifest as resource 1 of type 24, read from the file's own resource tree as
the loader reads it, and that it says what it must: asInvoker and Windows
7 to 11 for every program; per-monitor v2 DPI awareness with the
system-aware fallbacks and common controls 6 for the window programs.

    check_manifest.py window|console EXE...

Prints a line per program; exits 1 when one fails. It runs where the
programs cannot (the i686 build on a kernel without 32-bit code).
"""
import struct
import sys

EVERY = [
    'level="asInvoker"',
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
]
WINDOW = [
    ">PerMonitorV2, System</dpiAwareness>",
    ">true</dpiAware>",
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
]


def manifest_of(data):
    """The bytes of resource 24/1 (any language), or a reason why not."""
    if data[:2] != b"MZ":
        return None, "no MZ header"
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None, "no PE header"
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0:
        return None, "no resources"
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            _, vsize, vaddr, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            if vaddr <= rva < vaddr + max(vsize, raw_size):
                return raw + rva - vaddr
        raise ValueError("address 0x%x in no section" % rva)

    base = offset(rsrc_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield name, target

    def find(at, wanted):
        for name, target in entries(at):
            if not name & 0x80000000 and (wanted is None or name == wanted):
                return target
        return None

    level = find(0, 24)
    if level is None or not level & 0x80000000:
        return None, "no manifest resource (type 24)"
    level = find(level & 0x7FFFFFFF, 1)
    if level is None or not level & 0x80000000:
        return None, "no manifest resource 1"
    leaf = find(level & 0x7FFFFFFF, None)
    if leaf is None or leaf & 0x80000000:
        return None, "manifest resource 1 has no data"
    rva, size = struct.unpack_from("<II", data, base + leaf)
    return data[offset(rva):offset(rva) + size], machine


def main(kind, programs):
    wanted = EVERY + (WINDOW if kind == "window" else [])
    failed = 0
    for path in programs:
        with open(path, "rb") as f:
            manifest, machine = manifest_of(f.read())
        if manifest is None:
            print("FAIL %s: %s" % (path, machine))
            failed = 1
            continue
        text = manifest.decode("utf-8", "replace")
        missing = [w for w in wanted if w not in text]
        if kind == "console":
            missing += [w for w in WINDOW[:2] if w in text]
        arch = {0x14C: "i686", 0x8664: "x86_64"}.get(machine, hex(machine))
        if missing:
            print("FAIL %s (%s): the manifest lacks or wrongly has %s" % (path, arch, missing))
            failed = 1
        else:
            print("ok   %s (%s): %s manifest, %d bytes" % (path, arch, kind, len(manifest)))
    return failed


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("window", "console"):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
