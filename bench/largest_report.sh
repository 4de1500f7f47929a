# Sourced by the benchmarks of kolva-plot on the largest CMPLXAMP.TXT (from
# the top of the checkout): builds kolva and kolva-plot in build-bench/
# (Release, with the benchmarks, without the tests), never in your build/;
# makes the largest antenna directory in a new work folder of TMPDIR, which
# goes when the script ends; runs kolva there once; and leaves the shell in
# that folder with $kolva and $plot set.
build=$PWD/build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_BENCH=ON -DKOLVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" --target kolva kolva-plot make_largest >/dev/null
kolva=$build/kolva/kolva
plot=$build/plot/kolva-plot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KOLVA_BENCH_BUILD=$build bench/make_workload.sh "$work"
cd "$work"
"$kolva" <big.in >/dev/null
test -s BIG/CMPLXAMP.TXT
