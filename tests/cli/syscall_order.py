#!/usr/bin/env python3
"""Checks the order of file system calls in an strace log (strace -f -o LOG
-e trace=openat,open,write,close,fsync,fdatasync,rename,renameat,renameat2,
unlink,unlinkat): what must be on the disk before a file is deleted.

  syscall_order.py split LOG SOURCE PIECE_FOLDER
      every piece written to PIECE_FOLDER was written, then flushed, and the
      folder flushed after the last piece was created, all before SOURCE
      was unlinked (and SOURCE was unlinked).
  syscall_order.py join LOG OUTPUT PIECE...
      OUTPUT was written under another name, flushed, renamed to OUTPUT, its
      folder flushed, and only then were the PIECEs unlinked (each of them).
Prints what is wrong and exits 1; exits 0 when the order holds."""
import os
import re
import sys

CALL = re.compile(r'^(\w+)\((.*)\)\s+=\s+(-?\d+)')
PID = re.compile(r'^(?:\[pid\s+(\d+)\]|(\d+))\s+')


def parse(log):
    """(index, call, args, result) of completed calls, in the order they
    completed; a call another thread interrupted is put back together."""
    calls = []
    pending = {}
    for line in open(log, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        m = PID.match(line)
        pid = (m.group(1) or m.group(2)) if m else ""
        if m:
            line = line[m.end():]
        if line.endswith("<unfinished ...>"):
            pending[pid] = line[:-len("<unfinished ...>")].rstrip()
            continue
        r = re.match(r'^<\.\.\. \w+ resumed>\s?(.*)$', line)
        if r:
            line = pending.pop(pid, "") + r.group(1)
        c = CALL.match(line)
        if c:
            calls.append((len(calls), c.group(1), c.group(2), int(c.group(3))))
    return calls


def first_string(args):
    m = re.search(r'"((?:[^"\\]|\\.)*)"', args)
    return m.group(1) if m else None


def strings(args):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', args)


def fd_arg(args):
    m = re.match(r'\s*(-?\d+)', args)
    return int(m.group(1)) if m else None


def timeline(calls, cwd):
    """Events per path: opens (with flags), writes, fsyncs, closes,
    renames, unlinks, with their indexes."""
    fds = {}
    events = []
    for i, call, args, result in calls:
        if call in ("open", "openat") and result >= 0:
            path = first_string(args)
            fds[result] = os.path.normpath(os.path.join(cwd, path))
            events.append((i, "open", fds[result], args))
        elif call in ("write", "fsync", "fdatasync", "close"):
            fd = fd_arg(args)
            if fd in fds and result >= 0:
                kind = {"write": "write", "close": "close"}.get(call, "sync")
                events.append((i, kind, fds[fd], args))
            if call == "close":
                fds.pop(fd, None)
        elif call.startswith("rename") and result == 0:
            s = strings(args)
            events.append((i, "rename", os.path.normpath(os.path.join(cwd, s[1])),
                           os.path.normpath(os.path.join(cwd, s[0]))))
        elif call in ("unlink", "unlinkat") and result == 0:
            events.append((i, "unlink", os.path.normpath(os.path.join(cwd, first_string(args))), ""))
    return events


def last(events, kind, path, before=None):
    found = [i for i, k, p, _ in events if k == kind and p == path and (before is None or i < before)]
    return found[-1] if found else None


def check_split(events, source, folder):
    problems = []
    unlink = last(events, "unlink", source)
    if unlink is None:
        return ["the source was not unlinked"]
    pieces = sorted({p for i, k, p, a in events
                     if k == "write" and os.path.dirname(p) == folder})
    if not pieces:
        problems.append("no piece written in " + folder)
    for p in pieces:
        w = last(events, "write", p, unlink)
        s = last(events, "sync", p, unlink)
        if w is None or s is None or s < w:
            problems.append("%s not flushed after its last write before the source's unlink" % p)
    created = max([i for i, k, p, a in events if k == "open" and os.path.dirname(p) == folder
                   and "O_CREAT" in a] or [0])
    s = last(events, "sync", folder, unlink)
    if s is None or s < created:
        problems.append("the piece folder not flushed after the last piece was made")
    return problems


def check_join(events, output, pieces):
    problems = []
    renames = [(i, a) for i, k, p, a in events if k == "rename" and p == output]
    if not renames:
        return ["the output was not renamed into place"]
    rename, staged = renames[-1]
    w = last(events, "write", staged, rename)
    s = last(events, "sync", staged, rename)
    if w is None or s is None or s < w:
        problems.append("the output not flushed after its last write before its rename")
    folder_sync = [i for i, k, p, a in events if k == "sync" and p == os.path.dirname(output)
                   and i > rename]
    for piece in pieces:
        u = last(events, "unlink", piece)
        if u is None:
            problems.append(piece + " was not unlinked")
        elif u < rename or not folder_sync or folder_sync[0] > u:
            problems.append(piece + " unlinked before the output was renamed and its folder flushed")
    return problems


def main():
    mode, log = sys.argv[1], sys.argv[2]
    cwd = os.getcwd()
    events = timeline(parse(log), cwd)
    absolute = [os.path.normpath(os.path.join(cwd, a)) for a in sys.argv[3:]]
    if mode == "split":
        problems = check_split(events, absolute[0], absolute[1])
    else:
        problems = check_join(events, absolute[0], absolute[1:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
