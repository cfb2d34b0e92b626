#!/usr/bin/env bash
# Builds the consumer project in WORK and runs it.
#   check.sh WAY[-core] PREFIX WORK
# WAY is package or pkgconfig (glarion installed in PREFIX), or subdirectory
# (the source tree; PREFIX unused). WAY-core builds the Qt-free program
# alone, with Qt hidden from find_package. The package way also compiles
# every installed header on its own, unless CONSUMER_HEADERS is 0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
way=${1%-core} prefix=$2 work=$3 core=""
[ "$way" != "$1" ] && core=core

args=(-DGLARION_WITH="$way")
case "$way" in
  package)
    args+=(-DCMAKE_PREFIX_PATH="$prefix")
    [ "${CONSUMER_HEADERS:-1}" = 0 ] || args+=(-DGLARION_HEADERS="$prefix/include")
    ;;
  pkgconfig)
    PKG_CONFIG_PATH=$(find "$prefix" -type d -name pkgconfig | paste -sd:)
    export PKG_CONFIG_PATH
    ;;
  # A debug build of the library keeps this one quick; the parent's build
  # type is the library's too.
  subdirectory) args+=(-DGLARION_SOURCE="$source_dir" -DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "check.sh: WAY must be package, pkgconfig or subdirectory" >&2; exit 2 ;;
esac
[ "$core" = core ] && args+=(-DCORE_ONLY=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)

rm -rf "$work"
cmake -S "$here" -B "$work/build" "${args[@]}" >"$work.configure.log" 2>&1 || { cat "$work.configure.log"; exit 1; }
cmake --build "$work/build" -j "${JOBS:-$(nproc)}"
# Shared libraries of an installed tree that the linker flags alone name.
if [ "$way" != subdirectory ]; then
  LD_LIBRARY_PATH=$(find "$prefix" -name 'libglarion*.so*' -printf '%h\n' | sort -u | paste -sd:)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  export LD_LIBRARY_PATH
fi
"$work/build/consumer_core"
if [ "$core" != core ]; then
  "$work/build/consumer" "$source_dir/demo/picture1.bmp" "$work/out.bmp"
  [ "$(head -c 2 "$work/out.bmp")" = BM ] || { echo "check.sh: $work/out.bmp is not a BMP file" >&2; exit 1; }
fi
