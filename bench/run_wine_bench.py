#!/usr/bin/env python3
"""Times the logger link through Wine and prints the figures (never part of the tests).

One count request through the helper (bench_wine_exchange, Linux, WineTransport) against the
same request made inside Wine directly (bench_direct_request.exe, Win32Transport), medians
after a warm-up and their ratio; then the whole exchange with one logger and with ten, both
ways, and where the helper's time goes call by call. With --first-press: the first press
after the program starts, in a new Wine prefix and in a prepared one. With --stall: the
longest time the event loop does not run while a press's exchange runs, with one logger window
that takes 2.5 s per request (--delay-ms).

Needs the Linux build (bench_wine_exchange) and the Windows build (scripts/build-win32: the
helper, the simulated logger and bench_direct_request.exe in win32bin/). The loggers run in
the Windows build's Wine prefix unless --prefix names another; its desktop must not be in use
by the Wine tests at the same time, or their windows and ours would meet.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
TIMEOUT = 600


def parse_figures(output):
    """Lines "<what> key=value ..." as {what: {key: value}}."""
    figures = {}
    for line in output.splitlines():
        m = re.match(r"^(\w+)((?: \w+=[-\d.]+)+)\s*$", line)
        if m:
            figures[m.group(1)] = {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)", m.group(2))}
    return figures


def sample_log(count):
    """A log of `count` contacts in the simulated logger's format, code page 932."""
    lines = []
    for i in range(1, count + 1):
        lines.append("\t".join([f"JA1AA{i}", "24/05/01", "1200J", "59", "59", "7.0245", "CW", "1001",
                                "PM95", "J", f"山田{i}", "Tokyo", "□10東京都-23, 移動", f"r2-{i}"]))
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Bench:
    def __init__(self, args):
        # Absolute: Wine resolves a relative program path against its own working folder.
        win32_build = pathlib.Path(args.win32_build).resolve()
        self.win32bin = win32_build / "win32bin"
        self.linux_bench = pathlib.Path(args.linux_build).resolve() / "bench" / "bench_wine_exchange"
        prefix = pathlib.Path(args.prefix).resolve() if args.prefix else win32_build / "wineprefix"
        self.prefix = prefix
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all", LC_ALL="ja_JP.UTF-8",
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        MARLWICK_WINE_HELPER=str(self.win32bin / "marlwick-wine-helper.exe"))
        self.args = args
        self.sims = []

    def check(self, direct=True):
        needed = [self.linux_bench, self.win32bin / "marlwick-wine-helper.exe", self.win32bin / "marlwick-simlogger.exe"]
        if direct:
            needed.append(self.win32bin / "bench_direct_request.exe")
        missing = [str(p) for p in needed if not p.exists()]
        if missing:
            sys.exit("missing (build the Linux tree and scripts/build-win32 first):\n  " + "\n  ".join(missing))

    def wine(self, arguments, timeout=120):
        return subprocess.run(["wine"] + arguments, env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout).returncode

    def start_wine(self):
        """Makes the prefix when it is new (null graphics driver, as the tests have it) and keeps
        its Wine running between the programs, so that no figure pays for booting Wine."""
        marker = self.prefix / ".marlwick-ready"
        if not marker.exists():
            if self.wine(["wineboot", "-i"], 300) != 0 or self.wine(
                    ["reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null", "/f"]) != 0:
                sys.exit(f"could not set up the Wine prefix {self.prefix}")
            marker.touch()
        subprocess.run(["wineserver", "-p", "60"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        self.wine(["cmd", "/c", "exit"])

    def start_sim(self, log, windows, delay_ms=0):
        arguments = [str(self.win32bin / "marlwick-simlogger.exe"), "--log=" + windows_path(log),
                     "--input=12", "--select=3"]
        if windows > 1:
            arguments.append(f"--windows={windows}")
        if delay_ms:
            arguments.append(f"--delay={delay_ms}")
        self.sims.append(subprocess.Popen(["wine"] + arguments, env=self.env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def stop_sims(self):
        for sim in self.sims:
            sim.kill()
            try:
                sim.wait(10)
            except subprocess.TimeoutExpired:
                pass
        self.sims = []

    def run(self, command, env=None):
        result = subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=TIMEOUT)
        if result.returncode != 0:
            sys.exit(f"{command[0]} {command[1] if len(command) > 1 else ''} failed ({result.returncode}):\n"
                     f"{result.stdout}{result.stderr}")
        return parse_figures(result.stdout)

    def linux(self, *arguments, env=None):
        return self.run([str(self.linux_bench)] + list(arguments), env)

    def direct(self, *arguments):
        return self.run(["wine", str(self.win32bin / "bench_direct_request.exe")] + list(arguments))


def first_press(bench, args, temp):
    """The first press after start, with the helper prepared in the background from the start:
    pressed at once (what every press cost while each started its own helper) and after a
    pause, in a new Wine prefix, in a prepared one whose Wine is not running, and in one where
    Wine runs already (as beside a running logger)."""
    delays = [0, args.pause_ms]
    rows = []
    for scenario in ("new prefix", "prepared prefix, Wine not running", "Wine already running"):
        for delay in delays:
            env = dict(bench.env)
            if scenario == "new prefix":
                env["WINEPREFIX"] = str(pathlib.Path(temp) / f"new-prefix-{delay}")
            elif scenario == "prepared prefix, Wine not running":
                subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            else:
                bench.start_wine()
            figures = bench.linux("first-press", f"--delay-ms={delay}", env=env)["first_press"]
            rows.append((scenario, delay, figures))
            if scenario == "new prefix":
                subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    print("First press after start (helper prepared in the background from the start):")
    print(f"  {'Wine prefix':36}{'pressed after':>14}{'press takes':>14}{'helper ready':>15}")
    for scenario, delay, figures in rows:
        print(f"  {scenario:36}{delay / 1000:12.1f} s{figures['press_ms'] / 1000:12.2f} s"
              f"{figures['ready_ms'] / 1000:13.2f} s")


def stall(bench, args, temp):
    """Presses as the main window makes them, one logger window slow to answer: the longest
    stretch without the event loop from each press until its rows are in."""
    log = pathlib.Path(temp) / "log.txt"
    log.write_bytes(sample_log(12))
    try:
        bench.start_sim(log, 1, args.delay_ms)
        output = subprocess.run([str(bench.linux_bench), "stall", f"--runs={args.stall_runs}", "--rows=12"],
                                env=bench.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=TIMEOUT)
    finally:
        bench.stop_sims()
    if output.returncode != 0:
        sys.exit(f"bench_wine_exchange stall failed ({output.returncode}):\n{output.stdout}{output.stderr}")
    runs = [l for l in output.stdout.splitlines() if l.startswith("stall_run ")]
    figures = parse_figures(output.stdout)
    print(f"One logger window taking {args.delay_ms / 1000:.1f} s per request, {len(runs)} presses "
          "(the first also waits for the helper to start):")
    for line in runs:
        run = {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)", line)}
        print(f"  longest without the event loop {run['longest_gap_ms']:8.2f} ms"
              f"   rows in after {run['exchange_ms'] / 1000:6.1f} s ({int(run['rows'])} rows)")
    print(f"  worst of all presses           {figures['stall_longest_gap']['max_ms']:8.2f} ms   (goal: 50 ms or less)")
    idle = figures['stall_idle']
    print(f"  the same loop idle for {idle['idle_ms'] / 1000:.0f} s    {idle['longest_gap_ms']:8.2f} ms   (the machine's own share)")


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux-build", default=str(ROOT / "build"))
    parser.add_argument("--win32-build", default=str(ROOT / "build-win32"))
    parser.add_argument("--prefix", help="Wine prefix (default: the Windows build's)")
    parser.add_argument("--requests", type=int, default=50)
    parser.add_argument("--warmup", type=int, default=10)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3,
                        help="both sides measured in turn this many times, so that the load of a "
                             "shared machine falls on both alike")
    parser.add_argument("--first-press", action="store_true",
                        help="only the first press after start, with a new and a prepared prefix")
    parser.add_argument("--pause-ms", type=int, default=3000,
                        help="how long after start the operator presses, besides at once")
    parser.add_argument("--stall", action="store_true",
                        help="only the event loop's longest stop during presses with a slow logger")
    parser.add_argument("--delay-ms", type=int, default=2500, help="the slow logger's time per request")
    parser.add_argument("--stall-runs", type=int, default=3)
    args = parser.parse_args()

    bench = Bench(args)
    bench.check(direct=not args.stall)
    bench.start_wine()
    if args.stall:
        with tempfile.TemporaryDirectory() as temp:
            stall(bench, args, temp)
        return 0
    if args.first_press:
        with tempfile.TemporaryDirectory() as temp:
            first_press(bench, args, temp)
        return 0
    request_args = [f"--requests={args.requests}", f"--warmup={args.warmup}"]
    figures = {}

    def note(key, value):
        figures.setdefault(key, []).append(value)

    with tempfile.TemporaryDirectory() as temp:
        log = pathlib.Path(temp) / "log.txt"
        log.write_bytes(sample_log(12))
        try:
            bench.start_sim(log, 1)
            for _ in range(args.rounds):
                note("helper_request", bench.linux("request", *request_args)["helper_request"]["median_us"])
                note("direct_request", bench.direct("request", *request_args)["direct_request"]["median_us"])
            for _ in range(args.rounds):
                one = bench.linux("exchange", f"--runs={args.runs}", "--loggers=1", "--cold=1")
                note("helper_one", one["helper_exchange_running"]["median_ms"])
                note("stepwise_one", one["helper_exchange_stepwise"]["median_ms"])
                note("helper_one_best", one["helper_exchange_running"]["min_ms"])
                direct = bench.direct("exchange", f"--runs={args.runs}", "--loggers=1")["direct_exchange"]
                note("direct_one", direct["median_ms"])
                note("direct_one_best", direct["min_ms"])
            bench.stop_sims()

            bench.start_sim(log, 10)
            for _ in range(args.rounds):
                ten = bench.linux("exchange", f"--runs={args.runs}", "--loggers=10", f"--cold={args.runs}")
                note("helper_ten", ten["helper_exchange_running"]["median_ms"])
                note("stepwise_ten", ten["helper_exchange_stepwise"]["median_ms"])
                note("helper_ten_best", ten["helper_exchange_running"]["min_ms"])
                note("cold_ten", ten["helper_exchange_with_start"]["median_ms"])
                direct = bench.direct("exchange", f"--runs={args.runs}", "--loggers=10")["direct_exchange"]
                note("direct_ten", direct["median_ms"])
                note("direct_ten_best", direct["min_ms"])
        finally:
            bench.stop_sims()

    def line(label, key, unit):
        values = figures[key]
        print(f"  {label:26}{median(values):9.2f} {unit}   (rounds: {', '.join(f'{v:.2f}' for v in values)})")

    def ratio(label, helper, direct):
        ratios = [h / d for h, d in zip(figures[helper], figures[direct])]
        print(f"  {label:26}{median(ratios):9.2f}      (rounds: {', '.join(f'{r:.2f}' for r in ratios)})")

    def best(label, helper, direct):
        # The least disturbed run of each side: what a quiet machine would show.
        print(f"  {label:26}{min(figures[helper]) / min(figures[direct]):9.2f}"
              f"      ({min(figures[helper]):.2f} ms / {min(figures[direct]):.2f} ms)")

    print(f"Medians per round, {args.rounds} rounds, each side in turn.")
    print(f"One count request (median of {args.requests} after {args.warmup} warm-up):")
    line("through the helper", "helper_request", "us")
    line("inside Wine directly", "direct_request", "us")
    ratio("ratio helper / direct", "helper_request", "direct_request")
    print(f"Whole exchange with one logger (median of {args.runs}):")
    line("through a running helper", "helper_one", "ms")
    line("  request by request", "stepwise_one", "ms")
    line("inside Wine directly", "direct_one", "ms")
    ratio("ratio helper / direct", "helper_one", "direct_one")
    best("ratio of the best times", "helper_one_best", "direct_one_best")
    print(f"Whole exchange with ten loggers, 120 rows (median of {args.runs}):")
    line("through a running helper", "helper_ten", "ms")
    line("  request by request", "stepwise_ten", "ms")
    line("a new helper each time", "cold_ten", "ms")
    line("inside Wine directly", "direct_ten", "ms")
    ratio("ratio helper / direct", "helper_ten", "direct_ten")
    best("ratio of the best times", "helper_ten_best", "direct_ten_best")
    print("Where the time goes request by request (last round with ten loggers):")
    for kind, values in ten.items():
        if kind.startswith("helper_call_"):
            print(f"  {kind[len('helper_call_'):].replace('_', ' '):26}{values['median_us']:9.1f} us per call"
                  f"   {values['share_pct']:5.1f} % of the time   ({int(values['n'])} calls)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
