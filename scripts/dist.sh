#!/bin/sh
# `make dist`: the release files of the Windows program in dist/,
#   Tovik-VERSION-windows-x64.zip   a portable folder: Tovik.scr, Tovik.bmp,
#                                   tovik-pack.exe, the sample packs and their
#                                   pictures, README.txt and LICENSE.txt
#   Tovik-VERSION-setup.exe         the per-user installer of the same files (NSIS)
# VERSION is the project's version (project() in CMakeLists.txt), the one the
# version information of the executables carries. Builds what it needs first:
# the Windows program and the native tovik-pack, which makes the sample packs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
out=${TOVIK_DIST_DIR:-"$root/dist"}
work="$root/build/dist"
stage="$work/stage"

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$jobs" --target tovik-pack
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j "$jobs" --target Tovik tovik-pack

# The texts of the version information, as CMake holds them for the build.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" build/windows/CMakeCache.txt; }
version=$(cache_value CMAKE_PROJECT_VERSION)
version4=$(printf '%s.0.0.0' "$version" | cut -d. -f1-4)
if [ -z "$version" ]; then
  echo "dist.sh: no project version in build/windows/CMakeCache.txt" >&2
  exit 2
fi

rm -rf "$work"
mkdir -p "$stage" "$out"
cp build/windows/Tovik.scr build/windows/tovik-pack.exe "$stage/"
"$root/samples/make_packs.sh" "$stage" "$root/build/native/tovik-pack"
# Windows line ends for the texts a user opens in Notepad.
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' installer/README.txt >"$stage/README.txt"
sed -e 's/\r*$/\r/' LICENSE >"$stage/LICENSE.txt"
# Every file dated by the commit it was made from, not by the build.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -type f -exec touch -d "@$stamp" {} +

# The installer's file list: every staged file goes in. The installer keeps
# the list of what it wrote, with sizes and CRC-32, in the install folder and
# the uninstaller removes only what is still as installed; a sample pack
# whose preferences the user saved is neither overwritten nor removed.
nsh="$work/files.nsh"
{
  echo '!macro TovikInstallFiles'
  for file in "$stage"/*; do
    case $file in
      *.pac) printf '  !insertmacro TovikSamplePack "%s"\n' "${file##*/}" ;;
      *) printf '  !insertmacro TovikFile "%s"\n' "${file##*/}" ;;
    esac
  done
  echo '!macroend'
} >"$nsh"

# The picture of the installer's welcome and finish pages: the logo's two
# cards and its name on its own navy ground.
welcome="$work/welcome.bmp"
convert -size 164x314 'xc:srgb(0,0,128)' \
  \( "$stage/Tovik.bmp" -crop 130x105+222+10 +repage \) \
  \( "$stage/Tovik.bmp" -crop 215x62+133+126 +repage -filter point -resize 140x \) \
  \( -clone 0 -clone 1 -gravity north -geometry +0+70 -composite -clone 2 -geometry +0+200 -composite \) \
  -delete 0-2 \
  "BMP3:$welcome"

zip="$out/Tovik-$version-windows-x64.zip"
setup="$out/Tovik-$version-setup.exe"
rm -f "$out"/Tovik-*-windows-x64.zip "$out"/Tovik-*-setup.exe
(cd "$stage" && zip -q -X "$zip" ./*)
installer() {
  makensis -V2 -NOCD -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DVERSION4=$version4" \
    "-DCOMPANY=$(cache_value TOVIK_COMPANY)" "-DCOPYRIGHT=$(cache_value TOVIK_COPYRIGHT)" \
    "-DDESCRIPTION=$(cache_value TOVIK_DESCRIPTION)" \
    "-DSTAGE=$stage" "-DFILES=$nsh" "-DICON=$root/res/tovik.ico" \
    "-DWELCOME=$welcome" "$@" \
    "$root/installer/tovik.nsi"
}
# First the uninstaller alone, with its own version information (the
# installer that pass writes is thrown away), then the installer that ships it.
uninstaller="$work/Uninstall.exe"
installer "-DOUTFILE=$work/uninstaller-pass.exe" "-DUNINSTALLER_OUT=$uninstaller"
rm -f "$work/uninstaller-pass.exe"
installer "-DOUTFILE=$setup" "-DUNINSTALLER=$uninstaller"
echo "dist.sh: made $zip and $setup"
