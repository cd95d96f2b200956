#!/bin/sh
# Every test: the include layering, the native core (plain, then with ASan
# and UBSan), the fuzz targets (corpus replay and a bounded run from a fixed
# seed), the Windows build under Wine, and the release files of `make dist`
# under Wine in a prefix of their own.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
# The tests make and read files named in every script; under the POSIX
# locale of a bare system (no LANG) Wine, Python and the module could not map
# those names. C.UTF-8 ships with every Debian.
export LC_ALL=C.UTF-8

"$root/scripts/install-deps.sh"

# Every program a suite starts must be here before the first stage, or a
# suite fails late on a missing program instead of saying what to install.
"$root/scripts/install-deps.sh" --check

# Each stage says how long the one before it took; the last line gives the
# whole run's time (the README's table of stage times comes from these).
started=$(date +%s)
stage=""
stage_started=$started
stage_time() {
  [ -z "$stage" ] || printf '=== %s: %d s ===\n' "$stage" $(($(date +%s) - stage_started))
}
step() {
  stage_time
  stage="$*"
  stage_started=$(date +%s)
  printf '\n=== %s ===\n' "$*"
}

step "include layering"
python3 scripts/check-layers.py

step "native build and unit tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

step "native unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# FUZZ_RUNS, when set, changes the number of inputs of the bounded run.
step "fuzz targets: corpus replay, then a bounded run from a fixed seed"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_FUZZ=ON \
  ${FUZZ_RUNS:+-DTOVIK_FUZZ_RUNS="$FUZZ_RUNS"} >/dev/null
cmake --build build/fuzz -j "$jobs"
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" -R '^fuzz_'

step "Windows build and its tests under Wine"
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j "$jobs"
"$root/scripts/with-wine-env" "$root/build/windows/wineprefix" \
  ctest --test-dir build/windows --output-on-failure -j "$jobs"

step "release files (make dist) and their tests under Wine"
"$root/scripts/dist.sh"
"$root/scripts/with-wine-env" "$root/build/dist/wineprefix" python3 -m unittest -v tests/dist/test_dist.py
# As an ordinary user, with a prefix and a display of its own; and as one
# whose name the code page cannot spell.
python3 -m unittest -v tests/dist/test_dist_user.py tests/dist/test_dist_unicode_user.py
stage_time
printf '=== every test passed in %d s ===\n' $(($(date +%s) - started))
