#!/usr/bin/env bash
# Whole-process timings of kolva on the largest workload, side by side with
# floor commands, in one run; both sides start through the same "sh -c exec",
# one run of each in turn (bench/side_by_side), and the ratios of the medians
# are printed at the end.
#
#   bench/whole_run.sh [RUNS]
#
# Both sides of each comparison run pinned to the same single processor
# (taskset -c; KOLVA_BENCH_CPU chooses it, the last one by default), so that
# the scheduling of a busy machine does not swamp runs of a few milliseconds,
# and in turn, so that its drift in speed shifts both sides alike.
# With valgrind installed, one run is also counted in instructions
# (callgrind), a figure that does not depend on the machine's load.
#
# KOLVA_BASELINE=/path/to/an/older/kolva adds that program to the first
# comparison, timed in the same run.
#
# The two halves of the rounds run as two comparisons one after the other;
# each figure is the mean of the two halves' medians, and a difference of
# two figures is printed as a measurement only when it is well beyond the
# amount by which the halves disagree about it (else it is called noise).
#
# Builds what it needs in build-bench/ (Release, with the benchmarks, without
# the tests), never in your build/. Needs taskset (Debian package
# util-linux).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
command -v taskset >/dev/null || {
  echo "whole_run.sh: taskset is needed (Debian package util-linux)" >&2
  exit 2
}
cpu=${KOLVA_BENCH_CPU:-$(($(nproc) - 1))}
build=$PWD/build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_BENCH=ON -DKOLVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" --target kolva make_largest side_by_side io_floor >/dev/null
side_by_side=$build/bench/side_by_side
io_floor=$build/bench/io_floor
kolva=$build/kolva/kolva

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KOLVA_BENCH_BUILD=$build bench/make_workload.sh "$work"
cd "$work"
# The files cat reads are the run's input files: CMPLXAMP.TXT, which the run
# writes into the directory, is not one of them.
"$kolva" <big.in >/dev/null
inputs=$(ls BIG | grep -v '^CMPLXAMP.TXT$' | sed 's|^|BIG/|' | tr '\n' ' ')

# The floor: what the run asks of the file system (its inputs read, an output
# of the same size put in place the same way), without the run's own work;
# and the reads alone, whose difference to it is the durable replacement.
size=$(stat -c %s BIG/CMPLXAMP.TXT)
baseline=()
[ -n "${KOLVA_BASELINE:-}" ] && baseline=("exec $KOLVA_BASELINE <big.in >/dev/null")
half=$(((runs + 1) / 2))
for h in 1 2; do
  taskset -c "$cpu" "$side_by_side" "$half" "exec $kolva <big.in >/dev/null" \
    "exec cat $inputs big.in >/dev/null" "exec $io_floor BIG/CMPLXAMP.TXT $size $inputs big.in" \
    "exec $io_floor - 0 $inputs big.in" "${baseline[@]}" >"whole$h.txt"
  taskset -c "$cpu" "$side_by_side" "$half" "exec $kolva <names1.in >/dev/null" \
    "exec $kolva <names0.in >/dev/null" >"names$h.txt"
done

# The peak resident memory moves by a tenth of a MiB from run to run (where
# the shared libraries and the stack land): the median of 11 runs.
for _ in $(seq 11); do
  /usr/bin/time -f %M "$kolva" <big.in 2>&1 >/dev/null | tail -1
done | sort -n | sed -n 6p >peak.txt
instructions=""
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file=run.callgrind "$kolva" <big.in \
    >/dev/null 2>callgrind.txt
  instructions=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' callgrind.txt)
fi
INSTRUCTIONS=$instructions CPU=$cpu RUNS=$((2 * half)) python3 - <<'PY'
import os
def medians(f):
    return [float(line.split()[0]) for line in open(f)]
# Each figure: the mean of the two halves' medians, and the halves' own two.
def figures(name):
    a, b = medians(name + "1.txt"), medians(name + "2.txt")
    return [(x + y) / 2 for x, y in zip(a, b)], list(zip(a, b))
def difference(text, halves, i, j):
    (a1, a2), (b1, b2) = halves[i], halves[j]
    d = ((a1 - b1) + (a2 - b2)) / 2
    spread = abs((a1 - b1) - (a2 - b2))
    # Two halves that disagree by as much as the difference itself say
    # nothing about its size, or even its sign.
    if d > 0 and d > 2 * spread:
        print(f"{text}: {d:.2f} ms (the halves: {a1 - b1:.2f} and {a2 - b2:.2f} ms)")
    else:
        print(f"{text}: lost in the noise of this run ({a1 - b1:.2f} and {a2 - b2:.2f} ms in the halves)")
w, wh = figures("whole")
n, _ = figures("names")
print(f"both sides pinned to processor {os.environ['CPU']}, {os.environ['RUNS']} runs of each in turn, in two halves")
if len(w) > 4:
    print(f"before: {w[4]:.2f} ms, ratio to cat {w[4]/w[1]:.2f}")
print(f"whole run: kolva {w[0]:.2f} ms, cat {w[1]:.2f} ms, ratio {w[0]/w[1]:.2f} (target <= 1.5)")
print(f"the file system's part of a run alone: {w[2]:.2f} ms, ratio to cat {w[2]/w[1]:.2f}")
difference("  of which the durable replacement of the output", wh, 2, 3)
# What the program's own code decides: the run less the file system's part.
difference("the run's own work, kolva less that part", wh, 0, 2)
print(f"trying names: 349,200 {n[0]:.2f} ms, 3600 {n[1]:.2f} ms, ratio {n[0]/n[1]:.2f} (target <= 2)")
kb = int(open("peak.txt").read())
print(f"peak resident memory, median of 11: {kb} KiB = {kb/1024:.2f} MiB (target <= 2.5 MiB)")
if os.environ["INSTRUCTIONS"]:
    i = int(os.environ["INSTRUCTIONS"])
    print(f"instructions of one run (callgrind): {i/1e6:.1f} million (target <= 30)")
PY
