#!/bin/sh
# Makes the sample packs and their pictures: every NAME.txt word list here
# gives NAME.pac, made with the tovik-pack of the native build (make build),
# and make_images.py draws the logo Tovik.bmp and the pair images. The Anki
# export in anki-deck/ gives anki-french.pac, its pictures converted.
#   samples/make_packs.sh [OUTPUT_FOLDER [TOVIK_PACK]]   (default: this folder)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here"}
tool=${2:-"$here/../build/native/tovik-pack"}
if [ ! -x "$tool" ]; then
  echo "make_packs.sh: $tool is missing; run 'make build' first" >&2
  exit 2
fi
mkdir -p "$out"
python3 "$here/make_images.py" "$out"
status=0
for list in "$here"/*.txt; do
  [ -f "$list" ] || continue
  name=$(basename "$list" .txt)
  "$tool" create "$list" -o "$out/$name.pac" || status=2
done
"$tool" create "$here/anki-deck/French.txt" -o "$out/anki-french.pac" --media "$here/anki-deck/collection.media" \
  --title "French, from an Anki deck" --label1 French --label2 English || status=2
exit $status
