#!/usr/bin/env bash
# A production line of UNITS copies of the example antenna (200 by default),
# measured both ways in one run: a shell loop of kolva and
# kolva-plot --no-plots --figures over the units, and kolva-batch over the
# same units (with its default -j, the processors). Each side starts from
# copies without any output; the loop goes first, then the batch, ROUNDS
# times in turn (3 by default), and the medians and their ratio are printed.
#
#   bench/batch_line.sh [UNITS [ROUNDS]]
#
# KOLVA_BENCH_CPUS=0,1 pins both sides to those processors (taskset), to see
# the figure of a smaller machine: the batch's default -j is then their count.
#
# Builds what it needs in build-bench/ (Release, without the tests, as
# bench/whole_run.sh configures it), never in your build/. Exits 1 when the
# batch takes more than a quarter of the loop's time.
set -euo pipefail
cd "$(dirname "$0")/.."
units=${1:-200}
rounds=${2:-3}
top=$PWD
build=$top/build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_BENCH=ON -DKOLVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" --target kolva kolva-plot kolva-batch >/dev/null
kolva=$build/kolva/kolva
plot=$build/plot/kolva-plot
batch=$build/batch/kolva-batch
pin=()
if [[ -n ${KOLVA_BENCH_CPUS:-} ]]; then pin=(taskset -c "$KOLVA_BENCH_CPUS"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fresh copies: P001/DIPOLE ... as a line's folders would hold them.
fresh_line() {
  rm -rf "$work/line"
  mkdir -p "$work/line"
  for i in $(seq -w 1 "$units"); do
    mkdir "$work/line/P$i"
    cp -r examples/DIPOLE "$work/line/P$i/DIPOLE"
  done
}

now() { date +%s.%N; }
# a - b, and a / b, in seconds.
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a - b }'; }

loop_times=() batch_times=()
for round in $(seq 1 "$rounds"); do
  fresh_line
  cd "$work/line"
  start=$(now)
  "${pin[@]}" bash -c '
    for d in P*/; do
      (cd "$d" && echo DIPOLE | "$1" >DIPOLE/kolva.log)
      "$2" --no-plots --figures - "${d}DIPOLE" >"${d}figures.csv" 2>/dev/null
    done' loop "$kolva" "$plot"
  loop_times+=("$(minus "$(now)" "$start")")
  cd "$top"
  fresh_line
  cd "$work/line"
  start=$(now)
  "${pin[@]}" "$batch" --summary summary.csv P*/DIPOLE 2>/dev/null || true
  batch_times+=("$(minus "$(now)" "$start")")
  cd "$top"
  echo "round $round: loop ${loop_times[-1]} s, kolva-batch ${batch_times[-1]} s"
done

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
loop=$(median "${loop_times[@]}")
batch_s=$(median "${batch_times[@]}")
ratio=$(awk -v a="$batch_s" -v b="$loop" 'BEGIN { printf "%.3f", a / b }')
echo "$units units, $("${pin[@]}" nproc) processors: loop $loop s, kolva-batch $batch_s s (medians of $rounds), ratio $ratio"
if awk -v r="$ratio" 'BEGIN { exit !(r > 0.25) }'; then
  echo "batch_line.sh: kolva-batch took more than a quarter of the loop's time" >&2
  exit 1
fi
