#!/usr/bin/env python3
"""Runs a lane command and ends when the Windows program it runs has ended,
and every process that program started has ended too.

    lane32_wait.py COMMAND [ARGS...]

Exits with the command's status (128 + N when signal N ended it). TERM, HUP,
INT, QUIT, ALRM, USR1 and USR2 end the program and what it started, and this
with them; so does the end of the process that started this one, killed
without a chance to pass a signal on.

Wine starts every Windows process through a double fork, so a program's
children are orphans from their first moment. As a child subreaper this
process adopts every orphan below it: whatever the program starts, however
deep, becomes its child. What it does not wait for are the processes Wine
runs for the prefix itself (the wineserver and the system services), which
whichever program comes first starts and every later one shares: waiting for
them meant waiting for every other program in the prefix.
"""
import ctypes
import os
import signal
import sys

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36

# Wine's own programs that run for the prefix as long as it is up, in its
# system folders: the service manager and the services it starts, and the
# virtual desktop.
PREFIX_PROGRAMS = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe"}
SYSTEM_FOLDERS = ("c:\\windows\\system32\\", "c:\\windows\\syswow64\\")

STOP_SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGALRM, signal.SIGUSR1,
                signal.SIGUSR2)


def children(me):
    """The processes whose parent is this one, adopted ones included."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me:
            found.append(int(entry))
    return found


def windows_command(pid):
    """The Windows program and its arguments a Wine process runs, lowercased:
    Wine writes the Windows command line over the process's own, and under
    qemu-i386 it follows the emulator's and the loader's arguments."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            words = cmdline.read().replace(b"\0", b" ").decode("utf-8", "replace").lower().split()
    except OSError:
        return []
    for index, word in enumerate(words):
        if word.strip('"')[1:3] == ":\\":
            return [w.strip('"') for w in words[index:]]
    return []


def runs_for_the_prefix(pid):
    try:
        if os.path.basename(os.readlink(f"/proc/{pid}/exe")).startswith("wineserver"):
            return True
    except OSError:
        return False  # gone, or a zombie: reaped next
    command = windows_command(pid)
    if not command or not command[0].startswith(SYSTEM_FOLDERS):
        return False
    program = command[0].rsplit("\\", 1)[1]
    if program in PREFIX_PROGRAMS:
        return True
    return program == "explorer.exe" and len(command) > 1 and command[1].startswith("/desktop")


def exit_code(status):
    code = os.waitstatus_to_exitcode(status)
    return code if code >= 0 else 128 - code


def main():
    if len(sys.argv) < 2:
        print("usage: lane32_wait.py COMMAND [ARGS...]", file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print(f"lane32_wait: cannot adopt orphans: {os.strerror(ctypes.get_errno())}", file=sys.stderr)
        return 1
    me = os.getpid()
    stopped = []

    def ours():
        return [pid for pid in children(me) if not runs_for_the_prefix(pid)]

    def end_ours():
        # Only this one's children, whose numbers cannot be reused before
        # they are reaped here.
        for pid in ours():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def stop(signum, _frame):
        if not stopped:
            stopped.append(signum)
        end_ours()

    for signum in STOP_SIGNALS:
        signal.signal(signum, stop)
    parent = os.getppid()
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    if os.getppid() != parent:
        return 128 + signal.SIGTERM
    # Python ignores these two for itself; the program gets them as a shell
    # would give them.
    program = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ, setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
    status = None
    while True:
        # Orphans adopted after a stop (a process started just before it)
        # end as well.
        if stopped:
            end_ours()
        if status is not None and not ours():
            break
        try:
            pid, waited = os.waitpid(-1, 0)
        except ChildProcessError:
            break
        if pid == program:
            status = exit_code(waited)
    if stopped:
        return 128 + stopped[0]
    return status if status is not None else 1


if __name__ == "__main__":
    sys.exit(main())
