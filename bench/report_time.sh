#!/usr/bin/env bash
# Whole-process time of kolva-plot writing the whole measurement report of
# the largest CMPLXAMP.TXT (100 series at 100 frequencies: every plot, the
# page and both tables, into a new folder), against kolva writing that file
# from the largest antenna directory, in one run: the two alternate, run by
# run, and the medians and their ratio are printed at the end (target: at
# most 5). The work folder is made in TMPDIR (default /tmp).
#
#   bench/report_time.sh [RUNS]        (default 21)
#
# Builds what it needs in build-bench/ (Release, with the benchmarks, without
# the tests), never in your build/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
source bench/largest_report.sh

python3 - "$runs" "$kolva" "$plot" <<'PY'
import shutil, statistics, subprocess, sys, time
runs, kolva, plot = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def kolva_run():
    with open("big.in", "rb") as i:
        subprocess.run([kolva], stdin=i, stdout=subprocess.DEVNULL, check=True)
def plot_run():
    # Into a new folder, as a report is first written; the old one is
    # removed before the clock starts.
    subprocess.run([plot, "--figures", "report/figures.csv", "-o", "report", "BIG"],
                   stdout=subprocess.DEVNULL, check=True)
def clear():
    shutil.rmtree("report", ignore_errors=True)
def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t
for _ in range(3):  # warm-up
    kolva_run(); clear(); plot_run()
k, p = [], []
for _ in range(runs):
    k.append(timed(kolva_run))
    clear()
    p.append(timed(plot_run))
# And over the report of the run before, every file replaced: on a
# journalling file system a rename over an existing file costs more.
r = []
for _ in range(runs):
    r.append(timed(plot_run))
mk, mp, mr = statistics.median(k), statistics.median(p), statistics.median(r)
pairs = statistics.median([b / a for a, b in zip(k, p)])
print(f"kolva writing CMPLXAMP.TXT: median {mk*1e3:.2f} ms (min {min(k)*1e3:.2f}, max {max(k)*1e3:.2f})")
print(f"kolva-plot, whole report:   median {mp*1e3:.2f} ms (min {min(p)*1e3:.2f}, max {max(p)*1e3:.2f})")
print(f"ratio of medians {mp/mk:.2f}, median of pair ratios {pairs:.2f} over {runs} runs (target <= 5)")
print(f"the report over the one before: median {mr*1e3:.2f} ms, {mr/mk:.2f} times kolva")
PY
ls report | wc -l | xargs printf 'files in the report: %s\n'
