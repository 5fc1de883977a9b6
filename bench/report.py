#!/usr/bin/env python3
"""Measures the client beside its floors and prints one table (Markdown).

  report.py [--runs N] [--port P]

Run by scripts/bench, which builds what this needs and provides the display
and the Wine environment. Start-up runs alternate the client, the floor and
the platform floor, N of each for each window; each figure is a median.
"""
import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench", "run")
WIN64 = os.path.join(ROOT, "build", "win64")
WIN32 = os.path.join(ROOT, "build", "win32")
PACKAGE_BENCH = os.path.join(ROOT, "build", "release", "package_bench")
RELEASE_CGPACK = os.path.join(ROOT, "build", "release", "cgpack")
SANITIZER_CGPACK = os.path.join(ROOT, "build", "native", "cgpack")
# The launcher's page dialog and the game window's page are found by these
# control ids; the floor's window by having no owner alone.
LAUNCHER_CONTROL = 0
GAME_CONTROL = 170
TIMEOUT_MS = 60000
# A prefix of scripts/wine-prefix whose display has 144 DPI (150 %).
SCALED_DPI = 144
SCALED_PREFIX = os.path.join(ROOT, "build", "wineprefix-dpi%d" % SCALED_DPI)


def make_package(folder, port, game, update_url=None):
    """With `update_url`, the package updates from there, signed with a key
    of its own."""
    os.makedirs(folder, exist_ok=True)
    args = [sys.executable, os.path.join(ROOT, "scripts", "make_demo_package.py"),
            os.path.join(folder, "config.zip"), "--port", str(port)]
    if game:
        args.append("--game")
    if update_url:
        key = subprocess.run([RELEASE_CGPACK, "keygen", os.path.join(folder, "release.key")], check=True,
                             capture_output=True, text=True).stdout.strip()
        args += ["--update-key", key, "--update-url", update_url]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    for program in ("GameClient.exe", "bench_floor.exe", "bench_platform_floor.exe", "bench_start.exe"):
        shutil.copy2(os.path.join(WIN64, program), folder)


def start_service(port):
    log = open(os.path.join(WORK, "service.log"), "w")
    service = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "demo_service.py"),
                                "--port", str(port)], stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        try:
            urllib.request.urlopen("http://127.0.0.1:%d/health" % port, timeout=1)
            return service
        except OSError:
            if service.poll() is not None:
                break
            time.sleep(0.1)
    service.kill()
    sys.exit("bench: the demo platform service did not start")


def start_silent_service(port):
    """A platform service that takes every connection and never answers."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    held = []

    def hold():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            held.append(connection)

    threading.Thread(target=hold, daemon=True).start()
    return listener


def probe(folder, program, control, prefix=None):
    """(milliseconds to the window, peak working set KiB) of one start, in
    the project's prefix or in `prefix`."""
    environment = dict(os.environ, WINEPREFIX=prefix) if prefix else None
    # Files, not pipes: Wine's own background processes inherit the output
    # handles and would hold a pipe open long after the probe has ended.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        status = subprocess.run(["wine", "bench_start.exe", str(control), str(TIMEOUT_MS), program], cwd=folder,
                                stdout=out, stderr=err, env=environment).returncode
        out.seek(0)
        err.seek(0)
        fields = out.read().split()
        if status != 0 or len(fields) != 3:
            sys.exit("bench: %s in %s showed no window: %s" % (program, folder, err.read().strip()[-400:]))
    return float(fields[0]), int(fields[1])


def startup_runs(folder, control, runs):
    """Alternating starts of the client, the floor and the platform floor."""
    programs = (("GameClient.exe", control), ("bench_floor.exe", 0), ("bench_platform_floor.exe", 0))
    for program, window in programs:
        probe(folder, program, window)  # warm the file cache and the Wine server
    samples = ([], [], [])
    for _ in range(runs):
        for (program, window), kept in zip(programs, samples):
            kept.append(probe(folder, program, window))
    return samples


def silent_runs(healthy, silent, runs):
    """Alternating starts of the game window with a healthy service and with
    one that never answers."""
    probe(silent, "GameClient.exe", GAME_CONTROL)
    samples = ([], [])
    for _ in range(runs):
        samples[0].append(probe(healthy, "GameClient.exe", GAME_CONTROL))
        samples[1].append(probe(silent, "GameClient.exe", GAME_CONTROL))
    return samples


def scaled_runs(folder, control, runs):
    """Alternating starts of the client on a display at 96 DPI and at
    SCALED_DPI: what drawing every picture at the display's scale costs."""
    probe(folder, "GameClient.exe", control)
    probe(folder, "GameClient.exe", control, SCALED_PREFIX)
    samples = ([], [])
    for _ in range(runs):
        samples[0].append(probe(folder, "GameClient.exe", control))
        samples[1].append(probe(folder, "GameClient.exe", control, SCALED_PREFIX))
    return samples


def median(samples, index):
    return statistics.median(sample[index] for sample in samples)


def package_reader():
    package = os.path.join(WORK, "launcher", "config.zip")
    # Interleaved repetitions, so that a slow spell of the machine falls on
    # the client and its floor alike.
    result = subprocess.run([PACKAGE_BENCH, "--benchmark_format=json", "--benchmark_repetitions=10",
                             "--benchmark_enable_random_interleaving=true",
                             "--benchmark_report_aggregates_only=true", package],
                            check=True, capture_output=True, text=True)
    times = {}
    for row in json.loads(result.stdout)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            times[row["run_name"]] = row["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[row["time_unit"]]
    return times


def cgpack_checks(runs):
    """Seconds of `cgpack check` of the demo package, release and sanitizer
    builds alternating, `runs` of each: process start included, as operators
    run it."""
    package = os.path.join(WORK, "launcher", "config.zip")
    samples = ([], [])
    for _ in range(runs):
        for program, kept in zip((RELEASE_CGPACK, SANITIZER_CGPACK), samples):
            start = time.perf_counter()
            subprocess.run([program, "check", package], check=True, stdout=subprocess.DEVNULL)
            kept.append(time.perf_counter() - start)
    return statistics.median(samples[0]), statistics.median(samples[1])


def verdict(ratio, target):
    shown = ("%.1f" if round(target, 1) == target else "%.2f") % target
    return "%.2f (target ≤ %s: %s)" % (ratio, shown, "holds" if ratio <= target else "missed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--port", type=int, default=8331)
    options = parser.parse_args()

    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    print("bench: drawing the demo packages", file=sys.stderr)
    make_package(os.path.join(WORK, "launcher"), options.port, game=False)
    make_package(os.path.join(WORK, "game"), options.port, game=True)
    make_package(os.path.join(WORK, "game-silent"), options.port + 1, game=True)
    make_package(os.path.join(WORK, "game-update-silent"), options.port, game=True,
                 update_url="http://127.0.0.1:%d/version.json" % (options.port + 1))

    service = start_service(options.port)
    silent = start_silent_service(options.port + 1)
    subprocess.run(["wineserver", "-p"], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, WINEPREFIX=SCALED_PREFIX))
    try:
        print("bench: %d launcher start-ups beside the floor" % options.runs, file=sys.stderr)
        launcher, floor_l, platform_l = startup_runs(os.path.join(WORK, "launcher"), LAUNCHER_CONTROL, options.runs)
        print("bench: %d game-window start-ups beside the floor" % options.runs, file=sys.stderr)
        game, floor_g, platform_g = startup_runs(os.path.join(WORK, "game"), GAME_CONTROL, options.runs)
        print("bench: %d game-window start-ups with a healthy service beside one that never answers"
              % options.runs, file=sys.stderr)
        healthy_s, silent_s = silent_runs(os.path.join(WORK, "game"), os.path.join(WORK, "game-silent"),
                                          options.runs)
        print("bench: %d game-window start-ups without updates beside an update server that never answers"
              % options.runs, file=sys.stderr)
        plain_u, silent_u = silent_runs(os.path.join(WORK, "game"), os.path.join(WORK, "game-update-silent"),
                                        options.runs)
        print("bench: %d launcher and game-window start-ups at %d DPI beside 96 DPI" % (options.runs, SCALED_DPI),
              file=sys.stderr)
        launcher_96, launcher_scaled = scaled_runs(os.path.join(WORK, "launcher"), LAUNCHER_CONTROL, options.runs)
        game_96, game_scaled = scaled_runs(os.path.join(WORK, "game"), GAME_CONTROL, options.runs)
    finally:
        silent.close()
        service.terminate()
        service.wait()
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-k"], check=False, env=dict(os.environ, WINEPREFIX=SCALED_PREFIX))

    print("bench: the package reader", file=sys.stderr)
    reader = package_reader()
    print("bench: cgpack check, release beside sanitizer build", file=sys.stderr)
    release_check, sanitizer_check = cgpack_checks(options.runs)

    size32 = os.path.getsize(os.path.join(WIN32, "GameClient.exe"))
    size64 = os.path.getsize(os.path.join(WIN64, "GameClient.exe"))
    imports = subprocess.run([os.path.join(ROOT, "scripts", "check-imports"),
                              os.path.join(WIN32, "GameClient.exe")], capture_output=True, text=True)

    def startup_row(what, client, floor, target):
        c, f = median(client, 0), median(floor, 0)
        return "| start-up to the %s (Wine, median of %d) | %.0f ms | %.0f ms | %s |" % (
            what, len(client), c, f, verdict(c / f, target))

    def platform_row(platform, floor):
        p, f = median(platform, 0), median(floor, 0)
        return ("| … the platform floor: the client's DLLs, common controls 6, sockets, OLE, GDI+, one window "
                "| %.0f ms | %.0f ms | %.2f |" % (p, f, p / f))

    def silent_row(silent, healthy, what="a platform service that never answers, beside a healthy one"):
        s_, h = median(silent, 0), median(healthy, 0)
        return ("| … with %s (median of %d) "
                "| %.0f ms | %.0f ms | %s |" % (what, len(silent), s_, h, verdict(s_ / h, 1.2)))

    def scaled_row(what, scaled, normal):
        s_, n = median(scaled, 0), median(normal, 0)
        return ("| start-up to the %s at %d DPI (150 %%), beside 96 DPI (median of %d) | %.0f ms | %.0f ms | %s |"
                % (what, SCALED_DPI, len(scaled), s_, n, verdict(s_ / n, 1.15)))

    def memory_row(what, client, floor):
        c, f = median(client, 1), median(floor, 1)
        return "| peak working set at the %s | %.1f MB | %.1f MB | %.2f |" % (what, c / 1024, f / 1024, c / f)

    def reader_row(what, name, floor_name, target=None):
        c, f = reader[name], reader[floor_name]
        ratio = verdict(c / f, target) if target else "%.2f" % (c / f)
        return "| %s (native) | %.1f µs | %.1f µs | %s |" % (what, c, f, ratio)

    rows = [
        "| measure | client | floor | client / floor |",
        "|---|---|---|---|",
        startup_row("launcher window", launcher, floor_l, 1.3),
        platform_row(platform_l, floor_l),
        startup_row("game window", game, floor_g, 1.5),
        platform_row(platform_g, floor_g),
        silent_row(silent_s, healthy_s),
        silent_row(silent_u, plain_u, "an update server that never answers, beside a package without updates"),
        scaled_row("launcher window", launcher_scaled, launcher_96),
        scaled_row("game window", game_scaled, game_96),
        memory_row("launcher window", launcher, floor_l),
        memory_row("game window", game, floor_g),
        "| build/win32/GameClient.exe | %d bytes | 1,500,000 bytes | %s; %s |" % (
            size32, "%.2f of the bound" % (size32 / 1.5e6),
            "system DLLs only" if imports.returncode == 0 else "needs DLLs beside it"),
        "| build/win64/GameClient.exe | %d bytes | | |" % size64,
        reader_row("open the package and parse the settings", "OpenAndParse", "BareInflate/settings", 2.0),
        reader_row("… open the archive", "OpenOnly", "BareInflate/settings"),
        reader_row("… read config/cg.txt", "ReadPicture/settings", "BareInflate/settings"),
        reader_row("… load the document", "LoadOnly", "BareInflate/settings"),
        reader_row("… parse the settings", "ParseOnly", "BareInflate/settings"),
        reader_row("read config/style.png", "ReadPicture/style", "BareInflate/style", 1.1),
        "| cgpack check of the demo package: build/release/cgpack beside build/native/cgpack (sanitizers), "
        "median of %d | %.1f ms | %.1f ms | %.2f |" % (
            options.runs, release_check * 1e3, sanitizer_check * 1e3, release_check / sanitizer_check),
    ]
    print("\n".join(rows))


if __name__ == "__main__":
    main()
