#!/bin/sh
# Installs what the build, the tests and `make run` need, when it is missing
# (Debian; run as root or with sudo available).
#   install-deps.sh           install what is missing
#   install-deps.sh --check   install nothing; name the programs still missing
#                             (and their packages) on one line, exit 1 if any
set -eu
need=""
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
add_need() { case " $need " in *" $1 "*) ;; *) need="$need $1" ;; esac; }
check_cmd() { have_cmd "$1" || add_need "$2"; }
check_pkg() { have_pkg "$1" || add_need "$1"; }

# Every program the build, the tests and `make run` start, and the Debian
# package that brings it.
programs() {
  cat <<'END'
cmake                           cmake
ctest                           cmake
make                            make
git                             git
g++                             g++
clang                           clang
clang++                         clang
pkg-config                      pkg-config
python3                         python3
x86_64-w64-mingw32-g++-posix    g++-mingw-w64-x86-64-posix
x86_64-w64-mingw32-windres      binutils-mingw-w64-x86-64
wine                            wine
wineserver                      wine
wineboot                        wine
winepath                        wine
Xvfb                            xvfb
Xephyr                          xserver-xephyr
xdotool                         xdotool
xwininfo                        x11-utils
xrefresh                        x11-xserver-utils
xrdb                            x11-xserver-utils
xsetroot                        x11-xserver-utils
desktop-file-validate           desktop-file-utils
faketime                        faketime
convert                         imagemagick
import                          imagemagick
identify                        imagemagick
exiftool                        libimage-exiftool-perl
makensis                        nsis
zip                             zip
xscreensaver                    xscreensaver
xscreensaver-command            xscreensaver
useradd                         passwd
userdel                         passwd
runuser                         util-linux
pgrep                           procps
chattr                          e2fsprogs
dpkg-source                     dpkg-dev
dpkg-shlibdeps                  dpkg-dev
dpkg-buildflags                 dpkg-dev
lintian                         lintian
debootstrap                     debootstrap
unshare                         util-linux
tclsh                           tcl
zstd                            zstd
sqlite3                         sqlite3
flock                           util-linux
man                             man-db
prlimit                         util-linux
objdump                         binutils
x86_64-w64-mingw32-objdump      binutils-mingw-w64-x86-64
END
}

if [ "${1:-}" = --check ]; then
  missing=$(programs | while read -r program package; do
    have_cmd "$program" || printf ' %s (%s)' "$program" "$package"
  done)
  [ -z "$missing" ] && exit 0
  echo "missing programs (package):$missing; run scripts/install-deps.sh" >&2
  exit 1
fi

while read -r program package; do
  check_cmd "$program" "$package"
done <<END
$(programs)
END
# The libraries and data files, by package.
check_pkg mingw-w64-x86-64-dev
check_pkg gcc-mingw-w64-x86-64-posix
check_pkg wine64
check_pkg googletest
check_pkg libbenchmark-dev
# clang and its runtime (libFuzzer, the sanitizers) of one version: the
# distribution's default, which both of these name.
check_pkg clang
check_pkg libclang-rt-dev
check_pkg fonts-liberation
check_pkg imagemagick
# Picture decoding and scaling in the native tovik-pack.
check_pkg libjpeg-dev
check_pkg libpng-dev
check_pkg libgif-dev
check_pkg libwebp-dev
check_pkg libpixman-1-dev
# The X11 module: its libraries, and the real daemon its tests run it under.
check_pkg libx11-dev
check_pkg libxft-dev
check_pkg libxrender-dev
check_pkg libfontconfig-dev
check_pkg libpixman-1-dev
check_pkg libpango1.0-dev
# Faces for every script the tests draw (Linux through fontconfig, Wine
# through the prefix's font list): CJK with kana and Hangul; Arabic and
# Hebrew with points; Thai; Devanagari; emoji in outline.
check_pkg fonts-wqy-microhei
check_pkg fonts-dejavu-core
check_pkg fonts-tlwg-loma-ttf
check_pkg fonts-lohit-deva
check_pkg fonts-symbola
# The faces a stock Debian with XScreenSaver has for "Times New Roman" and
# "Arial" (Nimbus Roman and Nimbus Sans), which the canvas is tested with too.
check_pkg fonts-urw-base35
check_pkg xscreensaver
# Packages of flash cards: SQLite, zstd, minizip on zlib (natively, and zlib
# for mingw; scripts/mingw-deps.sh builds the others for mingw from Debian's
# sources, with dpkg-source and, for SQLite's amalgamation, tclsh). The tests
# make packages with the zstd and sqlite3 programs.
check_pkg libsqlite3-dev
check_pkg libzstd-dev
check_pkg zlib1g-dev
check_pkg libminizip-dev
check_pkg libz-mingw-w64-dev
# The language names a spreadsheet's row of column names is told by, made
# into a table at build time (both builds), and the XML parser workbooks are
# read with (natively; scripts/mingw-deps.sh builds it for mingw).
check_pkg iso-codes
check_pkg libexpat1-dev

# apt-get, waiting while another package manager holds its lock (an install
# in another terminal, the system's updater), for up to ten minutes.
apt_get() {
  log=$(mktemp)
  waited=0
  while :; do
    if $sudo apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 0
    fi
    if ! grep -q 'Could not get lock\|Unable to lock\|Unable to acquire' "$log" || [ "$waited" -ge 600 ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Another package manager is running; waiting for it to finish..." >&2
    sleep 5
    waited=$((waited + 5))
  done
}

if [ -n "$need" ]; then
  echo "Installing:$need"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  # shellcheck disable=SC2086
  apt_get install -y -qq --no-install-recommends $need </dev/null
fi
