#!/bin/sh
# make deb: dist/tovik_VERSION_ARCH.deb, the Debian package of the X11 module,
# tovik-pack and the shared files, as `make install` lays them out under /usr,
# built with Debian's hardening flags in a tree of its own (build/deb, tests
# off). Depends comes from dpkg-shlibdeps; Recommends names the fonts of the
# scripts the README lists, Suggests the daemons that run the module.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=build/deb
STAGE=$BUILD/root
MAINTAINER=${TOVIK_MAINTAINER:-"The Tovik team <team@tovik.example.org>"}

VERSION=$(sed -n 's/^project(Tovik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ARCH=$(dpkg --print-architecture)
[ -n "$VERSION" ] || { echo "deb.sh: no version in CMakeLists.txt" >&2; exit 1; }
# One date for the changelog and the files' times: the last commit's, so that
# the same tree makes the same package.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

# Debian's compiler and linker flags (hardening, optimisation).
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=None -DTOVIK_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

rm -rf "$STAGE"
DESTDIR="$ROOT/$STAGE" cmake --install "$BUILD" --prefix /usr --strip >/dev/null

# The manual pages compressed, the copyright and the changelog where Debian
# keeps them.
find "$STAGE/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
doc=$STAGE/usr/share/doc/tovik
mkdir -p "$doc"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Tovik"
  echo
  echo "Files: *"
  echo "Copyright: 2026 The Tovik team"
  echo "License: Expat"
  echo
  echo "License: Expat"
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
printf 'tovik (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$VERSION" "$VERSION" "$MAINTAINER" "$date" | gzip -9n >"$doc/changelog.gz"

find "$STAGE" -type d -exec chmod 0755 {} +
find "$STAGE" -type f -exec chmod 0644 {} +
chmod 0755 "$STAGE/usr/libexec/xscreensaver/tovik" "$STAGE/usr/bin/tovik-pack"

# The libraries the two programs link, as Debian's packages name them.
shlibs=$BUILD/shlibs
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: tovik\n\nPackage: tovik\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e"$ROOT/$STAGE/usr/libexec/xscreensaver/tovik" \
  -e"$ROOT/$STAGE/usr/bin/tovik-pack" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$STAGE/DEBIAN"
(cd "$STAGE" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$STAGE/DEBIAN/md5sums"
chmod 0644 "$STAGE/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)
cat >"$STAGE/DEBIAN/control" <<END
Package: tovik
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $size
Depends: $depends
Recommends: fonts-noto-core, fonts-noto-cjk | fonts-wqy-microhei, fonts-noto-color-emoji | fonts-symbola
Suggests: xscreensaver | mate-screensaver
Section: x11
Priority: optional
Description: flash cards as a screen saver
 Tovik shows the pairs of a pack, a word and its translation, one string
 first and its partner a while later, with their labels and now and then a
 picture, as a module for XScreenSaver and MATE's screen saver.
 .
 tovik-pack makes packs from word lists, spreadsheets saved as text and
 Anki decks, and changes their preferences. Sample packs are included.
END

find "$STAGE" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p dist
deb=dist/tovik_${VERSION}_${ARCH}.deb
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$deb" >/dev/null
echo "$deb"
