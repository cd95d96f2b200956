#!/bin/bash
# `make run`: a screen-saving session of the sample pack under Wine. Stages
# build/run/ with Tovik.scr, the logo, the sample pack and its images and a
# Tovik.ini naming the pack, then starts `Tovik.scr /s` on your display
# (DISPLAY) or, without one, on a virtual display. Screenshots of the title,
# the logo and the pairs go to build/run/screenshots/. On your display the
# session ends when you press a key or move the mouse; on a virtual one it
# is ended with a key after about 35 seconds.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=${TOVIK_PROGRAM:-"$root/build/windows/Tovik.scr"}
stage=${TOVIK_RUN_DIR:-"$root/build/run"}
shots="$stage/screenshots"
log="$stage/session.log"

if [ ! -f "$program" ]; then
  echo "run.sh: $program is missing; run 'make build' first" >&2
  exit 2
fi

rm -rf "$stage"
mkdir -p "$shots"
cp "$program" "$stage/"
"$root/samples/make_packs.sh" "$stage" "${TOVIK_PACK_TOOL:-$root/build/native/tovik-pack}"
printf 'Z:%s\r\n' "$(printf '%s' "$stage/english-french.pac" | tr '/' '\\')" >"$stage/Tovik.ini"

. "$root/scripts/wine-env.sh"
if [ -n "${DISPLAY:-}" ]; then
  export KEEP_DISPLAY=1
  where="your display ($DISPLAY)"
else
  where="a virtual display"
fi
wine_env_start "${TOVIK_RUN_PREFIX:-$root/build/run-prefix}"
trap 'wine_env_stop' EXIT INT TERM

echo "Starting a session of the sample pack on $where."
cd "$stage"
WINEDEBUG=+text wine ./Tovik.scr /s 2>"$log" &
session=$!

# Times are counted from the moment the title lines are drawn.
waited=0
until grep -q 'DrawTextExW L"English & French' "$log" 2>/dev/null; do
  if ! kill -0 "$session" 2>/dev/null; then
    echo "run.sh: the session ended before its title was drawn; see $log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
  if [ "$waited" -gt 600 ]; then
    echo "run.sh: no title after 60 s; see $log" >&2
    kill "$session" 2>/dev/null || true
    exit 1
  fi
done
start=$(date +%s%N)

until_after() {  # until_after SECONDS: waits until SECONDS after the title
  while [ $(( ($(date +%s%N) - start) / 1000000 )) -lt $(( $1 * 1000 )) ]; do sleep 0.1; done
}
shot() {  # shot SECONDS NAME: a screenshot SECONDS after the title, while the session runs
  until_after "$1"
  kill -0 "$session" 2>/dev/null || return 0
  import -window root "$shots/$2.png"
}
shot 1 title
shot 6 logo
shot 12 pairs-12s
shot 20 pairs-20s
shot 30 pairs-30s

if [ -z "${KEEP_DISPLAY:-}" ]; then
  until_after 35
  # The session window is the full-screen one of Tovik.scr; give it the
  # keyboard (there is no window manager to do it) and press a key.
  window=$(xwininfo -root -children | awk '/"tovik.scr"/ && / [0-9]+x[0-9]+\+0\+0 / {print $1; exit}')
  [ -n "$window" ] && xdotool windowfocus --sync "$window" key space
else
  echo "Press a key or move the mouse to end the session."
fi
wait "$session" || true
echo "Screenshots (title, logo, pairs at 12, 20 and 30 s) are in $shots/"
