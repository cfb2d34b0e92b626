#!/usr/bin/env bash
# Rewrites debian/libglarion3.symbols and debian/libglarion-qt3.symbols from
# the libraries of the last scripts/package run, keeping the version of every
# symbol already listed and giving new ones the package's version. Symbols
# are written demangled ((c++) tags); instances of the standard library's
# templates that the compiler happened to emit are optional, since another
# compiler may inline them. Run it when scripts/package reports that symbols
# appeared or went away, then read the diff: a symbol gone is an ABI break,
# which needs a new soname.
#   packaging/update-symbols.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/build-package/src"
version=$(dpkg-parsechangelog -l"$root/debian/changelog" -SVersion)
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT

# update PACKAGE: rewrites debian/PACKAGE.symbols from the libraries the
# package holds.
update() {
  local package=$1 pkgdir="$src/debian/$1" symbols="$root/debian/$1.symbols"
  local libs=("$pkgdir"/usr/lib/*/libglarion*.so.*.*)
  [ -e "${libs[0]}" ] || { echo "update-symbols.sh: run scripts/package first" >&2; exit 1; }
  local args=(-p"$package" -P"$pkgdir" -v"$version" -O"$raw" -c0)
  [ -f "$symbols" ] && args+=(-I"$symbols")
  for lib in "${libs[@]}"; do args+=(-e"$lib"); done
  dpkg-gensymbols "${args[@]}" >/dev/null 2>&1
  demangle <"$raw" >"$symbols.new"
  mv "$symbols.new" "$symbols"
  echo "$symbols: $(grep -c '^ ' "$symbols") symbols"
}

demangle() {
  python3 -c '
import subprocess, sys
lines = sys.stdin.read().splitlines()
mangled = [l.split()[0].rsplit("@", 1)[0] for l in lines if l.startswith(" _Z")]
demangled = dict(zip(mangled, subprocess.run(["c++filt"], input="\n".join(mangled), text=True,
                                             capture_output=True, check=True).stdout.splitlines()))
for line in lines:
    if line.startswith(" _Z"):
        name, version = line.split()[0], line.split()[-1]
        symbol = name.rsplit("@", 1)[0]
        text = demangled[symbol]
        optional = text.startswith(("std::", "__gnu_cxx::")) or " std::" in text.split("(")[0]
        tags = "c++|optional=templinst" if optional else "c++"
        line = f" ({tags})\"{text}@Base\" {version}"
    elif line.startswith(" ") and "#MISSING" in line:
        continue
    elif line.startswith("* Build-Depends-Package:"):
        continue
    print(line)
    # Packages built against the libraries depend on the version their
    # headers came with.
    if not line.startswith((" ", "*", "#", "|")):
        print("* Build-Depends-Package: libglarion-dev")
'
}

update libglarion3
update libglarion-qt3
