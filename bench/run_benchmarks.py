#!/usr/bin/env python3
"""Runs the benchmarks and prints their figures (never part of the tests).

Start-up: Marlwick's main window against a bare WebEngine window built the same way, several
runs each, medians and ratios. Then the serializer against the engine's own innerHTML, the
page rewriting of a 1 MB page and the ADIF log's last records (Google Benchmark), and the prefilled page as the operator sees
it (bench/run_prefill_bench.py). BUILD_DIR names another build folder than build/.
"""
import os
import pathlib
import re
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", str(ROOT / "build"))) / "bench"
RUNS = int(os.environ.get("RUNS", "7"))


def startup(extra):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    out = subprocess.run([str(BUILD / "bench_startup")] + extra, env=env, capture_output=True,
                         text=True, timeout=120).stdout
    m = re.search(r"first_paint_ms=(\d+) peak_rss_kb=(\d+)", out)
    return int(m.group(1)), int(m.group(2))


def main():
    results = {}
    for name, extra in (("marlwick", []), ("bare webengine", ["--bare"])):
        runs = [startup(extra) for _ in range(RUNS)]
        results[name] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
        print(f"{name:15s} first paint {results[name][0]:7.0f} ms   peak RSS {results[name][1] / 1024:7.1f} MiB"
              f"   ({RUNS} runs, medians)")
    m, b = results["marlwick"], results["bare webengine"]
    print(f"ratio marlwick / bare: first paint {m[0] / b[0]:.2f}, peak memory {m[1] / b[1]:.2f}")
    print()
    subprocess.run([str(BUILD / "bench_serializer")], check=False)
    print()
    subprocess.run([str(BUILD / "bench_page_rewrite")], check=False)
    print()
    subprocess.run([str(BUILD / "bench_adif_read")], check=False)
    print()
    subprocess.run([sys.executable, str(ROOT / "bench" / "run_prefill_bench.py"), "--build",
                    str(BUILD.parent), "--runs", str(RUNS)], check=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
