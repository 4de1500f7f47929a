#!/usr/bin/env bash
# Writes the largest workload into the folder DIR (made if missing, from the
# top of the checkout or absolute): the antenna directory DIR/BIG that
# bench/make_largest generates (100 series of 100 frequencies), and
# DIR/big.in, the operator's answers for a run on it from DIR: the
# directory's name and Enter for each pause of the report. Also the two
# directories of the name-trying comparison, DIR/NAMES1 and DIR/NAMES0, with
# their answers names1.in and names0.in.
#
#   bench/make_workload.sh DIR
#   cd DIR && ../../build-bench/kolva/kolva <big.in >/dev/null    (DIR = out/largest)
#
# make_largest comes from build-bench/ (Release, with the benchmarks; built
# here when missing), or from the build folder KOLVA_BENCH_BUILD names.
set -euo pipefail
[ $# -eq 1 ] || {
  echo "usage: bench/make_workload.sh DIR" >&2
  exit 2
}
dir=$(realpath -m "$1")
cd "$(dirname "$0")/.."
build=${KOLVA_BENCH_BUILD:-build-bench}
if [ -z "${KOLVA_BENCH_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_BENCH=ON -DKOLVA_TESTS=OFF \
    >/dev/null
  cmake --build "$build" --target make_largest >/dev/null
fi
rm -rf "$dir/BIG" "$dir/NAMES1" "$dir/NAMES0"
mkdir -p "$dir/BIG" "$dir/NAMES1" "$dir/NAMES0"
"$build"/bench/make_largest "$dir/BIG"
"$build"/bench/make_largest "$dir/NAMES1" --empty
"$build"/bench/make_largest "$dir/NAMES0" --empty --step 0
# Five pauses: the report's 100 lines, 20 to a page.
printf 'BIG\n\n\n\n\n\n' >"$dir/big.in"
printf 'NAMES1\n' >"$dir/names1.in"
printf 'NAMES0\n' >"$dir/names0.in"
