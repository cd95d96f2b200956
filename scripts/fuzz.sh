#!/bin/sh
# `make fuzz`: the open-ended run of every fuzz target, until interrupted
# (Ctrl-C) or for FUZZ_SECONDS. What a target finds is kept in its corpus,
# fuzz/corpus/NAME/: a failing input (crash-..., timeout-..., oom-...) as
# soon as it is found, which the corpus replay of `make test` then runs until
# the fault is mended; and, at the end, the new inputs that reach code the
# corpus did not (libFuzzer's merge), so the corpus grows only by what counts.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
# Ctrl-C ends the fuzzer; the inputs it found are still merged.
trap 'echo "interrupted: merging what was found"' INT
status=0
for fuzzer in build/fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/fuzz_}
  corpus="fuzz/corpus/$name"
  found="build/fuzz/found/$name"
  rm -rf "$found"
  mkdir -p "$corpus" "$found"
  set -- -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=512 -artifact_prefix="$corpus/"
  [ -f "fuzz/$name.dict" ] && set -- "$@" -dict="fuzz/$name.dict"
  [ -n "${FUZZ_SECONDS:-}" ] && set -- "$@" -max_total_time="$FUZZ_SECONDS"
  printf '\n=== fuzz_%s (failing inputs go to %s) ===\n' "$name" "$corpus"
  ASAN_OPTIONS=quarantine_size_mb=32 "$fuzzer" "$@" "$found" "$corpus" || status=1
  "$fuzzer" -merge=1 "$corpus" "$found" 2>&1 | grep 'MERGE-OUTER: .* new files' || true
done
exit $status
