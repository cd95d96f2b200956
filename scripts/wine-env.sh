# Sourced by the scripts that run Tovik under Wine: a private virtual display
# and a Wine prefix with the fonts the program asks for.
#   wine_env_start PREFIX [fresh]   start Xvfb (unless DISPLAY is kept) and make PREFIX
#   wine_env_stop                   end the wineserver and the Xvfb started here

WINE_ENV_XVFB_PID=

# Wine maps file names through the Unix locale's character set: under the
# POSIX locale of a bare system a name outside ASCII cannot be made. Every
# Debian ships C.UTF-8, so Wine and the tests run under it whatever the
# caller's locale.
export LC_ALL=C.UTF-8

wine_env_start_display() {
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  WINE_ENV_XVFB_PID=$!
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}

wine_env_make_prefix() {
  prefix=$1
  export WINEPREFIX="$prefix"
  export WINEARCH=win64
  # No network here: never ask to download the Mono or Gecko add-ons.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
  export WINEDEBUG=-all
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # The Liberation fonts have the metrics of Times New Roman and Arial.
    # The faces Windows falls back to for other scripts stand for Debian's
    # faces of those scripts (install-deps.sh installs them), so that the
    # program finds the fallback list a Windows system has; not SimSun, MS
    # Gothic or Gulim, which Wine links its own dialog face to: standing in
    # for them changes how Wine draws its message boxes.
    reg=$(mktemp --suffix=.reg)
    {
      printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      printf '"%s"="%s"\r\n' "Times New Roman" "Liberation Serif" "Arial" "Liberation Sans" \
        "MS Sans Serif" "Liberation Sans" \
        "Microsoft YaHei" "WenQuanYi Micro Hei" "Yu Gothic" "WenQuanYi Micro Hei" \
        "Malgun Gothic" "WenQuanYi Micro Hei" "Leelawadee UI" "Loma" "Nirmala UI" "Lohit Devanagari" \
        "Segoe UI Emoji" "Symbola" "Segoe UI Symbol" "Symbola"
    } >"$reg"
    wine regedit "$reg" >/dev/null 2>&1
    wineserver -w
    rm -f "$reg"
  fi
}

wine_env_start() {
  [ "${2:-}" = fresh ] && rm -rf "$1"
  if [ -z "${KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    wine_env_start_display
  fi
  wine_env_make_prefix "$1"
}

wine_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  if [ -n "$WINE_ENV_XVFB_PID" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null
  fi
  WINE_ENV_XVFB_PID=
}
