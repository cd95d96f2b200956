#!/bin/sh
# Every benchmark with its bound: the core's and the pack tool's (Google
# Benchmark, in their own native Release tree, build/bench), the X11 module on
# a virtual display, then the whole program under Wine on a virtual display
# (the Release build of build/windows, the one `make test` tests). Neither
# tree is one that `make test` builds another way, so neither run rebuilds
# the other's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTOVIK_BENCH=ON >/dev/null
cmake --build build/bench -j "$jobs"
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j "$jobs"

# Each program prints its figures with their bounds and marks those over;
# the last line names the programs that had one.
over=""
for bench in build/bench/bench/*_bench; do
  [ -x "$bench" ] || continue
  printf '\n=== %s ===\n' "${bench##*/}"
  "$bench" || over="$over ${bench##*/}"
done

printf '\n=== the X11 module on a virtual display ===\n'
python3 "$root/bench/module_bench.py" || over="$over module_bench.py"

printf '\n=== whole program under Wine ===\n'
"$root/scripts/with-wine-env" "$root/build/bench-prefix" python3 "$root/bench/session_bench.py" || over="$over session_bench.py"

printf '\n=== tovik-pack.exe on hostile pictures under Wine ===\n'
"$root/scripts/with-wine-env" "$root/build/bench-prefix" python3 "$root/bench/tovik_pack_hostile_wine.py" ||
  over="$over tovik_pack_hostile_wine.py"
if [ -n "$over" ]; then
  printf '\nmake bench: a figure over its bound in:%s (marked OVER in its output above)\n' "$over"
  exit 1
fi
printf '\nmake bench: every figure within its bound\n'
