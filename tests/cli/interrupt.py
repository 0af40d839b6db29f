#!/usr/bin/env python3
"""Runs a command and sends it SIGINT (Ctrl-C) after the given delays.

    interrupt.py [--kill] DELAY[,DELAY...] -- COMMAND [ARG...]

Each delay counts from the start, in seconds; a delay of "+" means "as soon
as the command has handled the previous interrupt" (its handler for SIGINT
is gone from /proc/PID/status, as after a handler installed with
SA_RESETHAND has run), and "@PATH" means "as soon as the file PATH holds
bytes" (the command has begun writing it; given up after 60 seconds).
Standard input is /dev/null;
standard output and error are inherited. Exits with the command's exit
status, 128 + signal number when a signal ended it, and 125 when the command
ended before the first interrupt could be sent (the run was too short to
test anything).
"""

import os
import signal
import subprocess
import sys
import time


def handled_interrupt(pid):
    """True once the process no longer catches SIGINT (its handler ran)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return not int(line.split()[1], 16) & (1 << (signal.SIGINT - 1))
    except OSError:
        pass
    return False


def main():
    args = sys.argv[1:]
    sent = signal.SIGINT
    if args and args[0] == "--kill":
        sent = signal.SIGKILL
        args = args[1:]
    if len(args) < 3 or args[1] != "--":
        sys.stderr.write(__doc__)
        return 2
    delays = args[0].split(",")
    command = args[2:]
    start = time.monotonic()
    # The command gets the default action for SIGINT even where this script
    # was started with it ignored (a background job of a shell script).
    process = subprocess.Popen(
        command,
        stdin=subprocess.DEVNULL,
        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL),
    )
    for i, delay in enumerate(delays):
        if delay.startswith("@"):
            path, _, least = delay[1:].partition(":")
            least = int(least) if least else 1
            give_up = time.monotonic() + 60
            while (process.poll() is None and time.monotonic() < give_up and
                   not (os.path.exists(path) and os.path.getsize(path) >= least)):
                time.sleep(0.0005)
        elif delay == "+":
            give_up = time.monotonic() + 5
            while (process.poll() is None and not handled_interrupt(process.pid)
                   and time.monotonic() < give_up):
                time.sleep(0.0002)
        else:
            wait = start + float(delay) - time.monotonic()
            if wait > 0:
                try:
                    process.wait(timeout=wait)
                except subprocess.TimeoutExpired:
                    pass
        if process.poll() is not None:
            if i == 0:
                return 125
            break
        process.send_signal(sent)
    try:
        code = process.wait(timeout=300)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return 124
    return 128 - code if code < 0 else code


if __name__ == "__main__":
    sys.exit(main())
