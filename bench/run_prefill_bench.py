#!/usr/bin/env python3
"""The prefilled page as the operator sees it (run by hand; never part of the tests).

For the plain submit page (about 9 KB) and the page padded with recent reports to about
80 KB and 1 MB, Marlwick's window posts a report against the demo site several times; the
site's own clock gives the time from the page's request to its load event and to the moment
its call-sign field is filled. Prints the medians and their ratio per size, and how long after
its load event the engine first lets a script of the program run in the page (the wait
before the page text can be read at all), and how much of that passes before the pane reports
the page complete.

    bench/run_prefill_bench.py [--build build] [--runs 9]
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
SIZES_KB = (0, 80, 1000)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    exe = pathlib.Path(args.build) / "bench" / "bench_prefill"
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    print("%10s %12s %14s %8s %20s %16s" % ("page", "to loaded", "to prefilled", "ratio",
                                             "load to first turn", "to pane event"))
    for kb in SIZES_KB:
        out = subprocess.run([str(exe), "--pad-kb=%d" % kb, "--runs=%d" % args.runs, "--probe=1"], env=env,
                             capture_output=True, text=True, timeout=1800).stdout
        m = re.search(r"summary bytes=(\d+) load_ms=([\d.]+) filled_ms=([\d.]+) ratio=([\d.]+)", out)
        if not m:
            print("%10s  no figures (%s)" % ("%d KB" % kb, out.strip().splitlines()[-1:] or "no output"))
            continue
        size, load, filled, ratio = int(m[1]), float(m[2]), float(m[3]), float(m[4])
        t = re.search(r"first script turn: ([\d.]+) ms \(median\), of which to the pane's event: ([\d.]+) ms", out)
        print("%7.0f KB %9.1f ms %11.1f ms %8.2f %17s %16s" % (size / 1024, load, filled, ratio,
                                                              "%.1f ms" % float(t[1]) if t else "-",
                                                              "%.1f ms" % float(t[2]) if t else "-"))
    print("(medians of %d runs each after one warm-up, times from the demo site's clock)" % args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
