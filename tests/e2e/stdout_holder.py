#!/usr/bin/env python3
"""Runs a program with its standard output on a chosen kind of reader.

    stdout_holder.py MODE OUT -- PROGRAM [ARGS...]

The program replaces this process (same pid, so the caller can wait for its
status and look at its threads); a forked holder keeps the other end and ends
when the program does. MODE is one of:

  unread-pipe   a pipe of one page that nobody reads; OUT gets a line
                "queued N capacity C" whenever the queued byte count changes
  read-pipe     a pipe read at once; OUT gets every byte
  paused-pty    a pseudo-terminal: OUT gets what arrives until 10 lines have,
                then the holder sends XOFF (Ctrl+S) and reads no more;
                OUT.state then says "paused"
  gone-pipe     a pipe whose reader takes 3 lines and then closes it, as
                `| head -n 3` does; OUT gets those lines, OUT.state "gone"
  gone-socket   the same with a stream socket whose peer closes
  journal-env   a stream socket, JOURNAL_STREAM naming it; OUT gets every byte
  journal-peer  a stream socket whose peer is /run/systemd/journal/stdout, with
                no JOURNAL_STREAM; OUT gets every byte. Only in a private mount
                namespace with a tmpfs of its own on that folder.
"""
import fcntl
import os
import pty
import select
import signal
import socket
import struct
import sys
import termios

F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
JOURNAL_PATH = "/run/systemd/journal/stdout"


def parent_gone(parent):
    return os.getppid() != parent


def hold_unread(fd, out, parent):
    last = None
    capacity = fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ if hasattr(fcntl, "F_GETPIPE_SZ") else 1032)
    while not parent_gone(parent):
        queued = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
        if queued != last:
            with open(out, "a") as f:
                f.write(f"queued {queued} capacity {capacity}\n")
            last = queued
        select.select([], [], [], 0.1)


def hold_reading(fd, out, parent, stop_after_lines=None, then=None):
    seen = 0
    with open(out, "ab", buffering=0) as f:
        while not parent_gone(parent):
            ready, _, _ = select.select([fd], [], [], 0.2)
            if not ready:
                continue
            try:
                data = os.read(fd, 65536)
            except OSError:  # a pty master reads EIO once the slave is closed
                data = b""
            if not data:
                break
            f.write(data)
            seen += data.count(b"\n")
            if stop_after_lines is not None and seen >= stop_after_lines:
                with open(out + ".state", "w") as s:
                    s.write(then(fd) + "\n")
                break
    while not parent_gone(parent):
        select.select([], [], [], 0.2)


def pause_terminal(fd):
    os.write(fd, b"\x13")  # XOFF: the terminal stops its output
    return "paused"


def close_reader(fd):
    os.close(fd)
    return "gone"


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.exit(__doc__)
    mode, out, argv = sys.argv[1], sys.argv[2], sys.argv[4:]
    open(out, "w").close()
    env = dict(os.environ)
    parent = os.getpid()

    if mode in ("unread-pipe", "read-pipe", "gone-pipe"):
        reader, writer = os.pipe()
        if mode == "unread-pipe":
            fcntl.fcntl(writer, F_SETPIPE_SZ, 4096)
        theirs, ours = writer, reader
    elif mode == "paused-pty":
        master, slave = pty.openpty()
        theirs, ours = slave, master
    elif mode == "gone-socket":
        mine, program = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        theirs, ours = os.dup(program.fileno()), os.dup(mine.fileno())
        mine.close()
        program.close()
    elif mode in ("journal-env", "journal-peer"):
        path = JOURNAL_PATH if mode == "journal-peer" else out + ".sock"
        if mode == "journal-peer" and not os.path.isdir(os.path.dirname(path)):
            sys.exit(f"stdout_holder: {os.path.dirname(path)} is missing: make it in a private mount namespace")
        if os.path.exists(path):
            os.unlink(path)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(path)
        server.listen(1)
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.connect(path)
        st = os.fstat(client.fileno())
        if mode == "journal-env":
            env["JOURNAL_STREAM"] = f"{st.st_dev}:{st.st_ino}"
        else:
            env.pop("JOURNAL_STREAM", None)
        theirs, ours = os.dup(client.fileno()), None
        client.close()
    else:
        sys.exit(f"stdout_holder: unknown mode {mode}")

    if os.fork() == 0:  # the holder
        os.close(theirs)
        os.setsid()  # Ctrl+C in a terminal or the test's kill leave it to its own end
        if mode == "unread-pipe":
            hold_unread(ours, out, parent)
        elif mode == "read-pipe":
            hold_reading(ours, out, parent)
        elif mode == "paused-pty":
            hold_reading(ours, out, parent, stop_after_lines=10, then=pause_terminal)
        elif mode in ("gone-pipe", "gone-socket"):
            hold_reading(ours, out, parent, stop_after_lines=3, then=close_reader)
        else:
            conn, _ = server.accept()
            server.close()
            hold_reading(conn.fileno(), out, parent)
        os._exit(0)

    if ours is not None:
        os.close(ours)
    if mode.startswith("journal"):
        server.close()
    os.dup2(theirs, 1)
    os.close(theirs)
    # Python ignores SIGPIPE and an ignored signal stays ignored across exec:
    # the program gets the default action, as from a shell's pipeline.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execvpe(argv[0], argv, env)


if __name__ == "__main__":
    main()
