#!/usr/bin/env bash
# Builds libjpeg-turbo, TinyXML, libogg and libvorbis for mingw-w64 from Debian's source
# packages into
#   ${VELLMORA_CACHE:-$HOME/.cache/vellmora}/mingw/{lib,include}
# which is what the windows configuration's QYX_THIRDPARTY_DIR points at. Nothing of the
# third-party sources goes into the repository. A stamp file makes a second run a no-op.
#
#   build-thirdparty.sh --sources   only fetches the libogg and libvorbis sources into
#                                   $cache/work: the host and fuzz configurations compile
#                                   them with their own sanitizers (audio/CMakeLists.txt)
#
# TinyXML: Debian's patched tinyxml.h defines TIXML_USE_STL itself (the host's libtinyxml-dev
# has the same header), so the library and every program that includes the header agree on
# the STL interface on both platforms.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${VELLMORA_CACHE:-${HOME:-/root}/.cache/vellmora}
prefix=$cache/mingw
work=$cache/work
stamp=$prefix/.stamp
triple=x86_64-w64-mingw32
sources_only=0
[ "${1:-}" = "--sources" ] && sources_only=1

# The stamp names what was built and how: a change of this script or of the source versions
# rebuilds.
recipe=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
want="recipe=$recipe"
have_sources() {
  ls -d "$work"/libogg-*/src "$work"/libvorbis-*/lib >/dev/null 2>&1
}
if [ $sources_only = 1 ] && have_sources; then
  echo "third-party: libogg and libvorbis sources in $work"
  exit 0
fi
if [ $sources_only = 0 ] && [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$want" ] \
   && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libtinyxml.a" ] \
   && [ -f "$prefix/lib/libvorbisfile.a" ]; then
  echo "third-party: up to date in $prefix"
  exit 0
fi

# One build at a time for a cache folder.
mkdir -p "$cache"
exec {lock}>"$cache/.lock"
flock "$lock"
if [ $sources_only = 0 ] && [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$want" ]; then
  echo "third-party: up to date in $prefix (built by another run)"
  exit 0
fi

echo "third-party: building into $prefix"
mkdir -p "$work"
cd "$work"

# Source packages (needs the deb-src entries that install-deps.sh adds).
fetch() {
  local pkg=$1
  if ls -d "$work/$pkg"-*/ >/dev/null 2>&1; then
    return
  fi
  if ! apt-cache showsrc "$pkg" 2>/dev/null | grep -q '^Package:'; then
    echo "third-party: no source index yet, running apt-get update"
    if [ "$(id -u)" = 0 ]; then apt-get update -q; else sudo apt-get update -q; fi
  fi
  # As root apt warns that the download is unsandboxed; that is harmless here.
  echo "third-party: apt-get source $pkg"
  if ! apt-get source -q "$pkg" >"$work/$pkg.source.log" 2>&1 || ! ls -d "$work/$pkg"-*/ >/dev/null 2>&1; then
    cat "$work/$pkg.source.log" >&2
    echo "third-party: apt-get source $pkg failed" >&2
    exit 1
  fi
}
fetch libogg
fetch libvorbis
if [ $sources_only = 1 ]; then
  echo "third-party: libogg and libvorbis sources in $work"
  exit 0
fi
fetch libjpeg-turbo
fetch tinyxml
ogg_src=$(ls -d "$work"/libogg-*/ | head -n 1)
vorbis_src=$(ls -d "$work"/libvorbis-*/ | head -n 1)
jpeg_src=$(ls -d "$work"/libjpeg-turbo-*/ | head -n 1)
tinyxml_src=$(ls -d "$work"/tinyxml-*/ | head -n 1)

rm -rf "$prefix"
mkdir -p "$prefix/lib" "$prefix/include"

# libjpeg-turbo: its own CMake, static only, with the NASM SIMD code.
jpeg_build=$work/build-libjpeg-turbo
rm -rf "$jpeg_build"
cmake -G Ninja -S "$jpeg_src" -B "$jpeg_build" \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
  -DCMAKE_C_COMPILER=$triple-gcc-posix -DCMAKE_RC_COMPILER=$triple-windres \
  -DCMAKE_AR="$(command -v $triple-ar)" -DCMAKE_RANLIB="$(command -v $triple-ranlib)" \
  -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
  -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 -DWITH_JPEG8=0 -Wno-dev >"$work/libjpeg-turbo.configure.log" 2>&1 \
  || { cat "$work/libjpeg-turbo.configure.log"; exit 1; }
cmake --build "$jpeg_build" --target jpeg-static >"$work/libjpeg-turbo.build.log" \
  || { tail -n 50 "$work/libjpeg-turbo.build.log"; exit 1; }
cp "$jpeg_build/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$jpeg_build/jconfig.h" \
   "$prefix/include/"

# TinyXML: the four library sources, compiled against the header that gets installed.
tinyxml_build=$work/build-tinyxml
rm -rf "$tinyxml_build"
mkdir -p "$tinyxml_build"
grep -q '^[[:space:]]*#define TIXML_USE_STL' "$tinyxml_src/tinyxml.h" \
  || { echo "third-party: $tinyxml_src/tinyxml.h no longer defines TIXML_USE_STL; the host's does" >&2; exit 1; }
pids=()
for f in tinyxml tinystr tinyxmlerror tinyxmlparser; do
  $triple-g++-posix -O2 -c "$tinyxml_src/$f.cpp" -o "$tinyxml_build/$f.o" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
$triple-ar rcs "$prefix/lib/libtinyxml.a" "$tinyxml_build"/*.o
cp "$tinyxml_src/tinyxml.h" "$tinyxml_src/tinystr.h" "$prefix/include/"

# libogg and libvorbis (the decoder and vorbisfile; no encoder): their C sources compiled as
# they are, like TinyXML's. The one header that configure would make, ogg/config_types.h,
# names the stdint types.
ogg_build=$work/build-ogg-vorbis
rm -rf "$ogg_build"
mkdir -p "$ogg_build" "$prefix/include/ogg" "$prefix/include/vorbis"
cat >"$prefix/include/ogg/config_types.h" <<'EOF'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
EOF
cp "$ogg_src/include/ogg/ogg.h" "$ogg_src/include/ogg/os_types.h" "$prefix/include/ogg/"
cp "$vorbis_src/include/vorbis/codec.h" "$vorbis_src/include/vorbis/vorbisfile.h" "$prefix/include/vorbis/"
vorbis_sources="mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0
  mapping0 registry codebook sharedbook lookup bitrate"
pids=()
for f in bitwise framing; do
  $triple-gcc-posix -O2 -w -I"$prefix/include" -c "$ogg_src/src/$f.c" -o "$ogg_build/ogg-$f.o" &
  pids+=($!)
done
for f in $vorbis_sources vorbisfile; do
  $triple-gcc-posix -O2 -w -I"$prefix/include" -I"$vorbis_src/lib" -c "$vorbis_src/lib/$f.c" \
    -o "$ogg_build/vorbis-$f.o" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
$triple-ar rcs "$prefix/lib/libogg.a" "$ogg_build"/ogg-*.o
$triple-ar rcs "$prefix/lib/libvorbisfile.a" "$ogg_build/vorbis-vorbisfile.o"
rm "$ogg_build/vorbis-vorbisfile.o"
$triple-ar rcs "$prefix/lib/libvorbis.a" "$ogg_build"/vorbis-*.o

{
  echo "$want"
  echo "libjpeg-turbo=$(basename "$jpeg_src")"
  echo "tinyxml=$(basename "$tinyxml_src")"
  echo "libogg=$(basename "$ogg_src")"
  echo "libvorbis=$(basename "$vorbis_src")"
} >"$stamp"
echo "third-party: done ($(basename "$jpeg_src"), $(basename "$tinyxml_src"), $(basename "$ogg_src"), $(basename "$vorbis_src"))"
