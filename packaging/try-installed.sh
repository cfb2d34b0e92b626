#!/usr/bin/env bash
# Run inside a root where the Debian packages are installed: uses them as
# their users do. DIR holds tests/consumer/ and demo/picture1.bmp. With
# "headless" it tries only the tool, its manual page and the Python module,
# for a root that holds glarion and python3-glarion without the rest.
#   try-installed.sh DIR [headless]
set -euo pipefail
dir=$1
headless=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
fail() { echo "try-installed.sh: $*" >&2; exit 1; }

if [ "$headless" != headless ]; then
  # The consumer project through the CMake package and through pkg-config,
  # each also without Qt. Each header compiling on its own is checked on the
  # same headers installed from the build tree, by scripts/test.
  for way in package package-core pkgconfig pkgconfig-core; do
    CONSUMER_HEADERS=0 bash "$dir/tests/consumer/check.sh" "$way" /usr "$work/$way" >/dev/null
  done

  # <glarion/all.h> brings every public header, and compiles with the
  # packages' pkg-config flags alone.
  for h in $(cd /usr/include && find glarion -name '*.h' ! -name all.h); do
    grep -qx "#include <$h>" /usr/include/glarion/all.h || fail "<glarion/all.h> leaves out <$h>"
  done
  printf '#include <glarion/all.h>\n' |
    g++ -std=c++20 -fsyntax-only -x c++ - $(pkg-config --cflags glarion glarion-imagefile glarion-qt) ||
    fail "<glarion/all.h> does not compile"
fi

# The tool.
glarion -q "$dir/demo/picture1.bmp" "$work/negative.png" invert
[ "$(head -c 4 "$work/negative.png" | tail -c 3)" = PNG ] || fail "glarion did not write a PNG"
# Its manual page, as man shows it: every example on a line of its own.
man_text=$(MANWIDTH=80 man -P cat glarion 2>/dev/null) || fail "man glarion failed"
grep -q '^ *glarion photo.jpg edges.png blur sobel=vertical$' <<<"$man_text" || fail "man glarion lacks its examples"

# The Python module.
python3 -c '
import sys, glarion
img = glarion.Image.open(sys.argv[1])
before = img.array().astype(int)
after = img.invert().array().astype(int)
sys.exit(0 if (after == 255 - before).all() else "python: invert changed the wrong pixels")
' "$dir/demo/picture1.bmp"
if [ "$headless" = headless ]; then
  echo "try-installed.sh: the tool, its manual page and the Python module work without Qt"
else
  echo "try-installed.sh: the consumer, <glarion/all.h>, the tool, its manual page and the Python module work"
fi
