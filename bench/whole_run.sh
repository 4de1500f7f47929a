#!/usr/bin/env bash
# Whole-process timings of kolva on the largest workload, side by side with
# floor commands, in one run; both sides start through the same "sh -c exec",
# and the ratios of the medians are printed at the end.
#
#   bench/whole_run.sh [RUNS]
#
# Both sides of each comparison run pinned to the same single processor
# (taskset -c; KOLVA_BENCH_CPU chooses it, the last one by default), so that
# the scheduling of a busy machine does not swamp runs of a few milliseconds.
# With valgrind installed, one run is also counted in instructions
# (callgrind), a figure that does not depend on the machine's load.
#
# KOLVA_BASELINE=/path/to/an/older/kolva adds that program to the first
# comparison, timed in the same run.
#
# Builds what it needs in build/ (Release, with the benchmarks). Needs
# hyperfine and taskset (Debian packages hyperfine, util-linux).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
for tool in hyperfine taskset; do
  command -v "$tool" >/dev/null || {
    echo "whole_run.sh: $tool is needed (Debian package ${tool/taskset/util-linux})" >&2
    exit 2
  }
done
cpu=${KOLVA_BENCH_CPU:-$(($(nproc) - 1))}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_BENCH=ON >/dev/null
cmake --build build --target kolva make_largest >/dev/null
kolva=$PWD/build/kolva/kolva

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/BIG" "$work/NAMES1" "$work/NAMES0"
build/bench/make_largest "$work/BIG"
build/bench/make_largest "$work/NAMES1" --empty
build/bench/make_largest "$work/NAMES0" --empty --step 0
# The directory name, and Enter for each of the pauses of the report.
printf 'BIG\n\n\n\n\n\n' >"$work/big.in"
printf 'NAMES1\n' >"$work/names1.in"
printf 'NAMES0\n' >"$work/names0.in"
cd "$work"
# The files cat reads are the run's input files: CMPLXAMP.TXT, which the run
# writes into the directory, is not one of them.
"$kolva" <big.in >/dev/null
inputs=$(ls BIG | grep -v '^CMPLXAMP.TXT$' | sed 's|^|BIG/|' | tr '\n' ' ')

baseline=()
[ -n "${KOLVA_BASELINE:-}" ] && baseline=(-n before "sh -c 'exec $KOLVA_BASELINE <big.in'")
taskset -c "$cpu" hyperfine -N --warmup 5 --runs "$runs" --export-json whole.json \
  -n kolva "sh -c 'exec $kolva <big.in'" \
  -n cat "sh -c 'exec cat $inputs big.in'" "${baseline[@]}"
taskset -c "$cpu" hyperfine -N --warmup 5 --runs "$runs" --export-json names.json \
  -n step1 "sh -c 'exec $kolva <names1.in'" \
  -n step0 "sh -c 'exec $kolva <names0.in'"

/usr/bin/time -v "$kolva" <big.in 2>time.txt >/dev/null
instructions=""
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file=run.callgrind "$kolva" <big.in \
    >/dev/null 2>callgrind.txt
  instructions=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' callgrind.txt)
fi
INSTRUCTIONS=$instructions CPU=$cpu python3 - <<'PY'
import json, os
def med(f, n):
    for r in json.load(open(f))["results"]:
        if r["command"] == n:
            return r["median"]
w = med("whole.json", "kolva"), med("whole.json", "cat")
n = med("names.json", "step1"), med("names.json", "step0")
print(f"both sides pinned to processor {os.environ['CPU']}")
before = med("whole.json", "before")
if before:
    print(f"before: {before*1e3:.2f} ms, ratio to cat {before/w[1]:.2f}")
print(f"whole run: kolva {w[0]*1e3:.2f} ms, cat {w[1]*1e3:.2f} ms, ratio {w[0]/w[1]:.2f} (target <= 1.5)")
print(f"trying names: 349,200 {n[0]*1e3:.2f} ms, 3600 {n[1]*1e3:.2f} ms, ratio {n[0]/n[1]:.2f} (target <= 2)")
for line in open("time.txt"):
    if "Maximum resident" in line:
        kb = int(line.split()[-1])
        print(f"peak resident memory: {kb} KiB = {kb/1024:.2f} MiB (target <= 2.5 MiB)")
if os.environ["INSTRUCTIONS"]:
    i = int(os.environ["INSTRUCTIONS"])
    print(f"instructions of one run (callgrind): {i/1e6:.1f} million (target <= 30)")
PY
