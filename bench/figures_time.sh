#!/usr/bin/env bash
# Whole-process time of kolva-plot reading the figures of the largest
# CMPLXAMP.TXT (100 series at 100 frequencies) from the continuous pattern,
# `kolva-plot --no-plots --figures - BIG`, and of the whole report into a new
# folder, against kolva writing that file from the largest antenna
# directory, in one run: the three alternate, run by run, and the medians
# and their ratios are printed at the end (targets: the figures at most the
# time kolva takes, the whole report at most 3 times). The work folder is
# made in TMPDIR (default /tmp).
#
#   bench/figures_time.sh [RUNS]        (default 21)
#   KOLVA_PLOT_BASELINE=/path/to/older/kolva-plot bench/figures_time.sh [RUNS]
#
# With KOLVA_PLOT_BASELINE, an older kolva-plot runs both commands in the
# same rounds, beside this one, so that a change is measured against the
# same machine at the same moment.
#
# Builds what it needs in build-bench/ (Release, with the benchmarks, without
# the tests), never in your build/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-21}
source bench/largest_report.sh

python3 - "$runs" "$kolva" "$plot" "${KOLVA_PLOT_BASELINE:-}" <<'PY'
import shutil, statistics, subprocess, sys, time
runs, kolva, plot, base = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def kolva_run():
    with open("big.in", "rb") as i:
        subprocess.run([kolva], stdin=i, stdout=subprocess.DEVNULL, check=True)
def figures_run(program=plot):
    subprocess.run([program, "--no-plots", "--figures", "-", "BIG"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
def report_run(program=plot):
    subprocess.run([program, "--figures", "report/figures.csv", "-o", "report", "BIG"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
def clear():
    shutil.rmtree("report", ignore_errors=True)
def timed(f):
    t = time.perf_counter()
    f()
    return time.perf_counter() - t
for _ in range(3):  # warm-up
    kolva_run(); figures_run(); clear(); report_run()
    if base: figures_run(base); clear(); report_run(base)
k, f, r, bf, br = [], [], [], [], []
for _ in range(runs):
    k.append(timed(kolva_run))
    f.append(timed(figures_run))
    clear()
    r.append(timed(report_run))
    if base:
        bf.append(timed(lambda: figures_run(base)))
        clear()
        br.append(timed(lambda: report_run(base)))
mk, mf, mr = statistics.median(k), statistics.median(f), statistics.median(r)
def line(name, xs):
    m = statistics.median(xs)
    print(f"{name}: median {m*1e3:.2f} ms (min {min(xs)*1e3:.2f}, max {max(xs)*1e3:.2f})")
line("kolva writing CMPLXAMP.TXT    ", k)
line("kolva-plot --no-plots --figures", f)
line("kolva-plot, whole report      ", r)
pf = statistics.median([b / a for a, b in zip(k, f)])
pr = statistics.median([b / a for a, b in zip(k, r)])
print(f"figures: ratio of medians {mf/mk:.2f}, median of pair ratios {pf:.2f} (target <= 1)")
print(f"report:  ratio of medians {mr/mk:.2f}, median of pair ratios {pr:.2f} (target <= 3)")
if base:
    line("baseline --no-plots --figures  ", bf)
    line("baseline, whole report         ", br)
    print(f"baseline figures: ratio of medians {statistics.median(bf)/mk:.2f}; "
          f"report: {statistics.median(br)/mk:.2f}")
print(f"over {runs} runs")
PY
