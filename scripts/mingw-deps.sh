#!/bin/sh
# Builds the static libraries the Windows programs read packages with
# (SQLite, zstd's decompressor, minizip's unzip) and workbooks with (expat);
# Tovik.scr's settings dialog and tovik-pack.exe both read them. For
# x86_64-w64-mingw32, from Debian's own source packages, into OUT (include/
# and lib/). zlib for mingw is
# Debian's libz-mingw-w64-dev. The sources are fetched through a private apt
# configuration (the system's is left alone), at the versions of the native
# -dev packages where the archive has their sources, else at the newest it
# has. A finished OUT is kept: a stamp names what it was built from, and the
# build is skipped while the stamp matches.
#   scripts/mingw-deps.sh OUT
set -eu
out=$(mkdir -p "$1" && cd "$1" && pwd)
cc=x86_64-w64-mingw32-gcc-posix
command -v "$cc" >/dev/null 2>&1 || cc=x86_64-w64-mingw32-gcc
ar=x86_64-w64-mingw32-ar
# The packages and the native -dev package whose version they follow.
packages="sqlite3:libsqlite3-dev libzstd:libzstd-dev minizip:libminizip-dev expat:libexpat1-dev"
# Small code, in sections the programs' link drops when unused: Tovik.scr
# carries the readers for its settings dialog and stays small.
flags="-Os -DNDEBUG -ffunction-sections -fdata-sections"
# zstd single-threaded: its sources test whether ZSTD_MULTITHREAD is defined
# at all, so the macro is left undefined (defining it as 0 turns threads on).
zstd_flags="-DZSTD_DISABLE_ASM -UZSTD_MULTITHREAD"

native_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
wanted=""
for p in $packages; do wanted="$wanted ${p%%:*}=$(native_version "${p#*:}")"; done
wanted="$wanted flags=$flags zstd_flags=$zstd_flags"
stamp="$out/stamp"
if [ -f "$stamp" ] && [ -f "$out/lib/libsqlite3.a" ] && [ -f "$out/lib/libzstd.a" ] && [ -f "$out/lib/libminizip.a" ] &&
  [ -f "$out/lib/libexpat.a" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

# One build at a time (two build trees may configure at once).
exec 9>"$out.lock"
flock 9
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then exit 0; fi

work="$out/work"
rm -rf "$work" "$out/include" "$out/lib" "$stamp"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache" "$work/src" "$out/include" "$out/lib"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$work/sources.list.d/deb-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_private() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources.list.d" \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root "$@"
}
echo "mingw-deps: fetching the sources of SQLite, zstd, minizip and expat from Debian" >&2
apt_private update >/dev/null

# fetch NAME VERSION: the unpacked source of NAME in $work/src/NAME.
fetch() {
  name=$1 version=$2
  cd "$work/src"
  if [ -z "$version" ] || ! apt_private source --download-only "$name=$version" >/dev/null 2>&1; then
    # The security archive may lack an update's sources: take the newest the
    # archive has.
    version=$(apt-cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources.list.d" \
      -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" showsrc "$name" 2>/dev/null |
      sed -n 's/^Version: //p' | sort -V | tail -n 1)
    [ -n "$version" ] || { echo "mingw-deps: no source package $name in the archive" >&2; exit 1; }
    apt_private source --download-only "$name=$version" >/dev/null
  fi
  dsc=$(ls "$work/src/${name}_"*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$work/src/$name" >/dev/null
  echo "mingw-deps: $name $version" >&2
}

for p in $packages; do
  name=${p%%:*}
  fetch "$name" "$(native_version "${p#*:}")"
done

# SQLite: the amalgamation, read-only use (no extension loading), one thread.
# The amalgamation is made by programs built for this machine: the native
# compiler, whatever CC the calling build has in its environment.
(cd "$work/src/sqlite3" && env -u CFLAGS -u CPPFLAGS -u LDFLAGS CC=gcc ./configure >/dev/null &&
  make CC=gcc sqlite3.c >/dev/null)
"$cc" $flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$work/src/sqlite3/sqlite3.c" -o "$work/sqlite3.o"
"$ar" rcs "$out/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/src/sqlite3/sqlite3.h" "$out/include/"

# zstd: the decompressor and what it shares.
zstd="$work/src/libzstd/lib"
mkdir -p "$work/zstd"
for f in "$zstd"/common/*.c "$zstd"/decompress/*.c; do
  "$cc" $flags $zstd_flags -I"$zstd" -I"$zstd/common" -c "$f" \
    -o "$work/zstd/$(basename "$f" .c).o"
done
"$ar" rcs "$out/lib/libzstd.a" "$work"/zstd/*.o
cp "$zstd/zstd.h" "$zstd/zstd_errors.h" "$out/include/"

# minizip: unzip and its I/O interface, on Debian's zlib for mingw.
minizip="$work/src/minizip"
[ -f "$minizip/unzip.c" ] || minizip=$(dirname "$(find "$work/src/minizip" -name unzip.c | head -n 1)")
mkdir -p "$work/minizip" "$out/include/minizip"
for f in unzip ioapi; do
  "$cc" $flags -DIOAPI_NO_64 -c "$minizip/$f.c" -o "$work/minizip/$f.o"
done
"$ar" rcs "$out/lib/libminizip.a" "$work"/minizip/*.o
cp "$minizip/unzip.h" "$minizip/ioapi.h" "$minizip/crypt.h" "$out/include/minizip/"

# expat, for workbooks' XML: the parser alone, static, with its document
# type support (which the reader refuses to use) and, on Windows, rand_s for
# its hash salt.
expat="$work/src/expat"
[ -f "$expat/lib/xmlparse.c" ] || expat=$(dirname "$(dirname "$(find "$work/src/expat" -name xmlparse.c | head -n 1)")")
mkdir -p "$work/expat"
printf '%s\n' '#define BYTEORDER 1234' '#define HAVE_MEMMOVE 1' '#define XML_CONTEXT_BYTES 1024' \
  '#define XML_DTD 1' '#define XML_GE 1' '#define XML_NS 1' >"$work/expat/expat_config.h"
for f in xmlparse xmltok xmlrole; do
  "$cc" $flags -DXML_STATIC -DHAVE_EXPAT_CONFIG_H -I"$work/expat" -I"$expat/lib" -c "$expat/lib/$f.c" \
    -o "$work/expat/$f.o"
done
"$ar" rcs "$out/lib/libexpat.a" "$work"/expat/*.o
cp "$expat/lib/expat.h" "$expat/lib/expat_external.h" "$out/include/"

rm -rf "$work"
echo "$wanted" >"$stamp"
