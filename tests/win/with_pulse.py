#!/usr/bin/env python3
"""Runs a command with a PulseAudio server of its own that plays into a null
sink, so that Wine (its winepulse driver) has a playback device:

  with_pulse.py COMMAND [ARGS...]

The server lives in a fresh folder, listens on a socket there and nowhere
else, and ends with the command; the command finds it through PULSE_SERVER
and learns from GC_TEST_AUDIO that it must find a device. Exit status: the
command's, or 2 when the server does not come up."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def start_server(folder):
    socket = os.path.join(folder, "native")
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=folder)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    # -n: none of the system's default modules (no hardware, no other sockets).
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
         "--disallow-module-loading", "--load=module-null-sink sink_name=game_sink",
         "--load=module-native-protocol-unix auth-anonymous=1 socket=%s" % socket],
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "server.log"), "wb"))
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if server.poll() is not None:
            break
        if os.path.exists(socket):
            return server, "unix:" + socket
        time.sleep(0.05)
    return server, None


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("pulseaudio") is None:
        print("with_pulse: pulseaudio is not installed (scripts/setup installs it)", file=sys.stderr)
        return 2
    # Under /tmp: the 32-bit lane sees the host's /tmp at the same path.
    folder = tempfile.mkdtemp(prefix="gc-pulse-", dir="/tmp")
    server = None
    try:
        server, address = start_server(folder)
        if address is None:
            with open(os.path.join(folder, "server.log"), errors="replace") as log:
                sys.stderr.write(log.read()[-2000:])
            print("with_pulse: the PulseAudio server did not come up", file=sys.stderr)
            return 2
        env = dict(os.environ, PULSE_SERVER=address, GC_TEST_AUDIO="1")
        return subprocess.call(sys.argv[1:], env=env)
    finally:
        if server is not None and server.poll() is None:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
