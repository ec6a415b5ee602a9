#!/usr/bin/env python3
"""The prefilled page in a real window (run by hand; never part of the tests).

Starts a private X server with a window manager (tests/desktop/with-desktop) and, for the demo
site's submit page plain and padded to about 80 KB and 800 KB, runs bench_window_prefill in its
three modes one after the other: a bare WebEngine window, the same window autofilling the form
from a user script at DocumentReady, and Marlwick. Each mode loads one warm-up page and then
--runs pages; times are medians on the site's clock from the page's request. Columns:

  bare: loaded           the bare window's load event
  autofill: filled       the autofilled style list's highlight
  Marlwick: loaded       Marlwick's page's load event
  Marlwick: prefilled    the style list's own highlight, the last visible step of the prefill

and the two ratios the goal is about (prefilled / autofill filled, Marlwick loaded / bare
loaded). A second table gives the same moments up to the first frame the engine produced after
them, which is when the operator can first see them. With --rounds N the whole set is run N
times (the machine is shared: compare ratios within a round; the load average is printed).
--before names another build of bench_window_prefill (an earlier Marlwick), run in the same
round against the same references and shown on a line of its own.

    bench/run_window_prefill_bench.py [--build build] [--runs 5] [--rounds 1] [--sizes 0,80,800]
                                      [--before EXE]
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
MODES = ("bare", "autofill", "marlwick")


def loadavg():
    try:
        return open("/proc/loadavg").read().split()[0]
    except OSError:
        return "?"


def run_mode(exe, mode, kb, runs, env):
    try:
        proc = subprocess.run([str(exe), "--mode=" + mode, "--pad-kb=%d" % kb, "--runs=%d" % runs],
                              env=env, capture_output=True, text=True, timeout=1800)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    m = re.search(r"^summary mode=\w+ bytes=(\d+)(.*)$", proc.stdout, re.M)
    if not m:
        tail = (proc.stdout + proc.stderr).strip().splitlines()[-1:] or ["no output"]
        return None, tail[0]
    figures = {k: float(v) for k, v in re.findall(r"([\w-]+)=([\d.]+)", m[2])}
    figures["bytes"] = int(m[1])
    return figures, None


def ratio(a, b):
    return "%.2f" % (a / b) if a and b else "-"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--sizes", default="0,80,800", help="page padding in KB, comma separated")
    parser.add_argument("--before", help="an earlier build of bench_window_prefill to compare")
    args = parser.parse_args()

    if os.environ.get("MARLWICK_WINDOW_BENCH") != "1":
        # Once more, on a private display with a window manager.
        env = dict(os.environ, MARLWICK_WINDOW_BENCH="1",
                   MARLWICK_DESKTOP_SCREEN=os.environ.get("MARLWICK_DESKTOP_SCREEN", "1366x768x24"))
        return subprocess.call([str(ROOT / "tests" / "desktop" / "with-desktop"), sys.executable,
                                __file__] + sys.argv[1:], env=env)

    exe = pathlib.Path(args.build) / "bench" / "bench_window_prefill"
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS",
                   "--disable-gpu --disable-background-networking --disable-component-update")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    sizes = [int(s) for s in args.sizes.split(",") if s.strip()]
    for round_no in range(1, args.rounds + 1):
        start_load = loadavg()
        table = []
        for kb in sizes:
            row = {}
            runs = [(mode, exe, mode) for mode in MODES]
            if args.before:
                runs.append(("before", pathlib.Path(args.before), "marlwick"))
            for name, program, mode in runs:
                figures, error = run_mode(program, mode, kb, args.runs, env)
                if error:
                    print("  %d KB %s: no figures (%s)" % (kb, name, error), flush=True)
                row[name] = figures or {}
            table.append(row)
        print("round %d of %d, load average %s at start, %s at end; medians of %d after a warm-up, ms"
              % (round_no, args.rounds, start_load, loadavg(), args.runs))
        for suffix, title in (("", "event in the page"), ("-frame", "first frame after it")):
            print("  %s:" % title)
            print("  %8s %12s %14s %12s %15s %12s %12s" % ("page", "bare loaded", "autofill filled",
                                                          "M loaded", "M prefilled", "pre/auto", "load/bare"))
            for row in table:
                b, a = row["bare"], row["autofill"]
                for name in ("marlwick", "before"):
                    if name not in row:
                        continue
                    m = row[name]
                    size = m.get("bytes") or a.get("bytes") or b.get("bytes") or 0
                    bl, af = b.get("load" + suffix), a.get("styled" + suffix)
                    ml, mp = m.get("load" + suffix), m.get("styled" + suffix)
                    show = lambda v: "%.1f" % v if v else "-"
                    print("  %5.0f KB %12s %14s %12s %15s %12s %12s%s"
                          % (size / 1024, show(bl), show(af), show(ml), show(mp), ratio(mp, af), ratio(ml, bl),
                             "  (before)" if name == "before" else ""))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
