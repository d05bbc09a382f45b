#!/usr/bin/env python3
"""prompt.py WINE LINE...: types each LINE at an interactive command prompt of Windows, cmd.exe
started by WINE (wine, or a build's wine-run.sh) on a terminal of its own as a user's console,
and prints what the console showed, one segment per prompt: the line as typed, then what came
before the next prompt, then "--". The prompt starts in the current folder. Exits 1 when a
prompt does not come back within 30 s."""
import os
import pty
import re
import select
import sys
import time

PROMPT = "ww>"


def shown(raw):
    text = raw.decode("utf-8", "replace")
    # Wine's console moves the cursor over blanks; everything else of the terminal's is dropped.
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\][^\x07]*\x07|\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]", "", text)
    return text.replace("\r", "")


def main():
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], [sys.argv[1], "cmd", "/k", "prompt " + PROMPT.replace(">", "$G")])
    raw = b""

    def until_prompts(count):
        nonlocal raw
        deadline = time.time() + 30
        while shown(raw).count(PROMPT) < count:
            if time.time() > deadline:
                sys.stdout.write(shown(raw))
                sys.exit(1)
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    raw += os.read(fd, 65536)
                except OSError:
                    break

    until_prompts(1)
    # The console takes the terminal's keys raw only once it reads them for the first time.
    time.sleep(1)
    for n, line in enumerate(sys.argv[2:], start=2):
        os.write(fd, (line + "\r").encode())
        until_prompts(n)
    os.write(fd, b"exit\r")
    os.waitpid(pid, 0)
    for segment in shown(raw).split(PROMPT)[1:-1]:
        print(segment.strip("\n"))
        print("--")


main()
