#!/usr/bin/env python3
"""Runs Debian's age with a passphrase typed on a pseudo-terminal.

    age_pty.py PASSPHRASE -- age -e -p -o OUT IN
    age_pty.py PASSPHRASE -- age -d -o OUT IN

age reads a passphrase only from the terminal (no option or variable takes
one), so a timing run cannot pipe it in: this starts age on a
pseudo-terminal and types PASSPHRASE at each of its passphrase prompts
("Enter passphrase ...", "Confirm passphrase: "). Data go through files
(-o OUT, IN), never through the terminal. Exits with age's status; what age
wrote to the terminal goes to stderr when it failed. For bench/compare.sh:
wrap the age commands in it, e.g. hyperfine "bench/age_pty.py pw -- age -d
-o out in". age's passphrase cost is scrypt with work factor 2^18 (r 8,
p 1: 256 MiB, about a second), fixed by age for encryption.
"""

import os
import pty
import select
import sys

PROMPT_WORD = b"passphrase"
TIMEOUT_SECONDS = 600


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--":
        sys.stderr.write(__doc__)
        return 2
    passphrase, command = args[0].encode(), args[2:]
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    seen = b""
    answered = 0
    while True:
        ready, _, _ = select.select([fd], [], [], TIMEOUT_SECONDS)
        if not ready:
            os.kill(pid, 9)
            sys.stderr.write("age_pty.py: no answer from age\n")
            return 124
        try:
            data = os.read(fd, 4096)
        except OSError:  # the terminal closed: age ended
            break
        if not data:
            break
        seen += data
        # One answer per prompt: count the prompts seen so far.
        while seen.lower().count(PROMPT_WORD) > answered and seen.endswith((b": ", b":")):
            os.write(fd, passphrase + b"\r")
            answered += 1
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.stderr.write(seen.decode(errors="replace"))
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
