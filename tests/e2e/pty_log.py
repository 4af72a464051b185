#!/usr/bin/python3
# A pseudo-terminal whose output goes to a file as it is written.
#
#   pty_log.py FILE    prints the terminal's path, then copies everything
#                      written to it into FILE until it is ended
#
# A program that writes its log through a buffer (Python's files do) writes
# a terminal line by line: given this terminal as its log, the log is
# complete at every line, also when the program is killed.
import os
import pty
import sys
import tty

master, slave = pty.openpty()
tty.setraw(slave)  # as written: no echo, no line-end translation
print(os.ttyname(slave), flush=True)
with open(sys.argv[1], "ab", buffering=0) as out:
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        out.write(data)
