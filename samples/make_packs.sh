#!/bin/sh
# Makes every sample pack from the word list kept beside it: NAME.txt gives
# NAME.pac, with the tovik-pack of the native build (make build).
#   samples/make_packs.sh [TOVIK_PACK]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-"$here/../build/native/tovik-pack"}
if [ ! -x "$tool" ]; then
  echo "make_packs.sh: $tool is missing; run 'make build' first" >&2
  exit 2
fi
status=0
for list in "$here"/*.txt; do
  [ -f "$list" ] || continue
  "$tool" create "$list" -o "${list%.txt}.pac" || status=2
done
exit $status
