#!/bin/sh
# Runs a command on a virtual display of its own: Xvfb, 1024x768 in 24-bit
# colour at 96 dpi, as the tests of the X11 module expect.
#   with-xvfb.sh COMMAND [ARGS...]
set -u
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
server=$!
tries=0
until [ -s "$ready" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -gt 200 ]; then
    echo "with-xvfb.sh: Xvfb did not start" >&2
    rm -f "$ready"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$ready")
export DISPLAY
rm -f "$ready"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
