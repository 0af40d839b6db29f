#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal and answers its questions.

    pty_answer.py TRANSCRIPT STEP... -- COMMAND [ARG...]

Each STEP answers one prompt, in order. For a "[y/N]" question: "y" or "n",
optionally followed by ":" and a shell command that runs before the answer
is typed (to free space on a disk, say). For a password prompt: "p:TEXT"
types TEXT (empty: just Enter). Prompts beyond the steps are answered "n"
and an empty line. Everything the command writes to the terminal goes to
TRANSCRIPT. Exits with the command's exit status (128 + signal number when a
signal ended it; 124 on timeout).
"""

import os
import pty
import select
import signal
import subprocess
import sys
import time

# The prompts in English and in Chinese (the program speaks the locale's
# language; "再次输入密码: " ends as "密码: " does).
PROMPTS = (b"[y/N] ", b"Password: ", b"Password again: ", "密码: ".encode())
TIMEOUT_SECONDS = 120


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 3:
        sys.stderr.write(__doc__)
        return 2
    cut = args.index("--")
    transcript_path, steps, command = args[0], args[1:cut], args[cut + 1:]

    pid, fd = pty.fork()
    if pid == 0:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)

    transcript = bytearray()
    pending = bytearray()  # output since the last answer
    deadline = time.monotonic() + TIMEOUT_SECONDS
    while True:
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            open(transcript_path, "wb").write(bytes(transcript))
            return 124
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:  # EIO: the command closed the terminal
            data = b""
        if not data:
            break
        transcript += data
        pending += data
        if any(prompt in pending for prompt in PROMPTS):
            question = PROMPTS[0] in pending
            pending.clear()
            step = steps.pop(0) if steps else ("n" if question else "p:")
            kind, _, rest = step.partition(":")
            if kind == "p":
                os.write(fd, rest.encode() + b"\n")
                continue
            if rest:
                subprocess.run(rest, shell=True, check=False)
            os.write(fd, kind.encode() + b"\n")

    _, status = os.waitpid(pid, 0)
    os.close(fd)
    with open(transcript_path, "wb") as out:
        out.write(bytes(transcript))
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
