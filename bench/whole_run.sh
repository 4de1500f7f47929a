#!/usr/bin/env bash
# Whole-process timings of kolva on the largest workload, side by side with
# floor commands, in one run; both sides start through the same "sh -c exec",
# and the ratios of the medians are printed at the end.
#
#   bench/whole_run.sh [RUNS]
#
# Builds what it needs in build/ (Release, with the benchmarks) and installs
# hyperfine (Debian package) when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
command -v hyperfine >/dev/null || {
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq hyperfine >/dev/null
}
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

hyperfine -N --warmup 5 --runs "$runs" --export-json whole.json \
  -n kolva "sh -c 'exec $kolva <big.in'" \
  -n cat "sh -c 'exec cat BIG/* big.in'"
hyperfine -N --warmup 5 --runs "$runs" --export-json names.json \
  -n step1 "sh -c 'exec $kolva <names1.in'" \
  -n step0 "sh -c 'exec $kolva <names0.in'"

/usr/bin/time -v "$kolva" <big.in 2>time.txt >/dev/null
python3 - <<'PY'
import json
def med(f, n):
    for r in json.load(open(f))["results"]:
        if r["command"] == n:
            return r["median"]
w = med("whole.json", "kolva"), med("whole.json", "cat")
n = med("names.json", "step1"), med("names.json", "step0")
print(f"whole run: kolva {w[0]*1e3:.2f} ms, cat {w[1]*1e3:.2f} ms, ratio {w[0]/w[1]:.2f} (target <= 5)")
print(f"trying names: 349,200 {n[0]*1e3:.2f} ms, 3600 {n[1]*1e3:.2f} ms, ratio {n[0]/n[1]:.2f} (target <= 2)")
for line in open("time.txt"):
    if "Maximum resident" in line:
        kb = int(line.split()[-1])
        print(f"peak resident memory: {kb} KiB = {kb/1024:.2f} MiB (target <= 4 MiB)")
PY
