#!/usr/bin/env bash
# Checks that each Debian package in DIR holds the files its users look for,
# that no private header is installed, and that every public header exports
# what it declares.
#   check-files.sh DIR
set -euo pipefail
dir=$1
version=$(dpkg-deb -f "$dir"/libglarion3_*.deb Version)
soversion=${version%%.*}
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
failed=0

# The files of a package, symbolic links by their own names.
contents() { dpkg-deb -c "$1" | awk '{ print ($(NF - 1) == "->") ? $(NF - 2) : $NF }'; }

# expect PACKAGE FILE...: the package holds every FILE.
expect() {
  local deb list
  deb=$(ls "$dir/$1"_*.deb)
  list=$(contents "$deb")
  shift
  for f in "$@"; do
    grep -qx "\./$f" <<<"$list" || { echo "check-files.sh: $(basename "$deb") lacks /$f" >&2; failed=1; }
  done
}

# The libraries without Qt, and those built on it.
core=() qt=()
for l in glarion glarion_platform glarion_imagefile glarion_arrowline; do core+=("$libdir/lib$l.so.$soversion"); done
for l in glarion_qt glarion_urllabel glarion_widgets; do qt+=("$libdir/lib$l.so.$soversion"); done
libs=("${core[@]}" "${qt[@]}")
expect libglarion3 "${core[@]}" usr/share/doc/libglarion3/copyright
expect libglarion-qt3 "${qt[@]}" usr/share/doc/libglarion-qt3/copyright
expect libglarion-dev "${libs[@]/%.so.$soversion/.so}" \
  usr/include/glarion/all.h usr/include/glarion/glarion.h usr/include/glarion/version.h \
  usr/include/glarion/platform/graphics.h usr/include/glarion/imagefile.h usr/include/glarion/operations.h \
  usr/include/glarion/qt/imagefile.h usr/include/glarion/skarvo.h \
  usr/include/glarion/urllabel.h usr/include/glarion/widgets/glarionview.h \
  "$libdir/cmake/Glarion/GlarionConfig.cmake" "$libdir/cmake/Glarion/GlarionConfigVersion.cmake" \
  "$libdir/cmake/Glarion/GlarionCoreTargets.cmake" "$libdir/cmake/Glarion/GlarionImagefileTargets.cmake" \
  "$libdir/cmake/Glarion/GlarionQtTargets.cmake" \
  "$libdir/pkgconfig/glarion.pc" "$libdir/pkgconfig/glarion-imagefile.pc" "$libdir/pkgconfig/glarion-qt.pc"
expect glarion usr/bin/glarion usr/share/man/man1/glarion.1.gz
expect python3-glarion usr/lib/python3/dist-packages/glarion/__init__.py \
  usr/lib/python3/dist-packages/glarion/__init__.pyi
expect glarion-designer-plugin "$libdir/qt6/plugins/designer/libglarion_designer.so"
expect glarion-doc usr/share/doc/glarion-doc/html/index.html usr/share/doc/glarion-doc/html/all_8h.html \
  usr/share/doc-base/glarion-doc.glarion-api

# Each library is in one package only, and the Qt-free packages need no Qt.
for f in "${qt[@]}"; do
  if grep -qx "\./$f" <<<"$(contents "$(ls "$dir"/libglarion3_*.deb)")"; then
    echo "check-files.sh: libglarion3 holds /$f, which needs Qt" >&2; failed=1
  fi
done
for p in libglarion3 glarion python3-glarion; do
  depends=$(dpkg-deb -f "$(ls "$dir/$p"_*.deb)" Depends)
  if grep -Eq 'libqt6|libglarion-qt3' <<<"$depends"; then
    echo "check-files.sh: $p depends on Qt: $depends" >&2; failed=1
  fi
done

# Private headers stay in the source tree.
dev=$(contents "$(ls "$dir"/libglarion-dev_*.deb)")
for f in operation.h kernel_scale.h testing.h tool.h view.h rowbands.h; do
  if grep -q "/$f\$" <<<"$dev"; then echo "check-files.sh: libglarion-dev holds the private header $f" >&2; failed=1; fi
done

# A shared library exports what its public headers declare between
# "#pragma GCC visibility push(default)" and "pop"; a header without them
# would leave its classes hidden.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$(ls "$dir"/libglarion-dev_*.deb)" "$tmp"
unmarked=$(grep -rL --include='*.h' '^#pragma GCC visibility push(default)$' "$tmp/usr/include/glarion" |
           grep -v '/version\.h$' | grep -v '/all\.h$' || true)
[ -z "$unmarked" ] || { echo "check-files.sh: headers that export nothing: ${unmarked//$tmp/}" >&2; failed=1; }
# The pkg-config files of a /usr install name /usr, which pkg-config leaves
# out of the flags.
for pc in "$tmp/$libdir"/pkgconfig/*.pc; do
  grep -qx 'prefix=/usr' "$pc" || { echo "check-files.sh: $(basename "$pc") does not say prefix=/usr" >&2; failed=1; }
done
exit $failed
