#!/usr/bin/env bash
# Builds the Debian package with CPack, as the README tells, into a temporary
# folder, and checks its control fields and the files it holds.
#   check_package.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || fail "cpack failed: $(cat "$out/cpack.log")"
packages=("$out"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one package in $out: ${packages[*]}"
deb="${packages[0]}"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = listaprecos ] || fail "Package is \"$(field Package)\""
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is \"$(field Architecture)\""
[[ "$(field Version)" =~ ^[0-9]+\.[0-9]+(\.[0-9]+)*-1$ ]] || fail "Version is \"$(field Version)\""
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends="$(field Depends)"
# Worked out from the programs by dpkg-shlibdeps, with versions ...
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libxlsxwriter4 libc6; do
  grep -Eq "(^|, )$library \(>= " <<<"$depends" || fail "Depends lacks $library from shlibdeps: $depends"
done
# ... and what is loaded at run time.
for package in fonts-liberation fonts-dejavu-core libqt6sql6-sqlite; do
  grep -Eq "(^|, )$package(,|$| )" <<<"$depends" || fail "Depends lacks $package: $depends"
done

contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for file in \
  ./usr/bin/listaprecos \
  ./usr/bin/listaprecos-export \
  ./usr/bin/listaprecos-demoshop \
  ./usr/libexec/listaprecos/listaprecos-export-pages \
  ./usr/share/applications/listaprecos.desktop \
  ./usr/share/metainfo/org.relata.listaprecos.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/listaprecos.svg \
  ./usr/share/icons/hicolor/256x256/apps/listaprecos.png \
  ./usr/share/man/man1/listaprecos.1.gz \
  ./usr/share/man/man1/listaprecos-export.1.gz \
  ./usr/share/doc/listaprecos/aliases.ini.example; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
if grep -v '^\./usr/' <<<"$contents" | grep -v '^\./$' | grep -q .; then
  fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents")"
fi
echo "check_package: $(basename "$deb") built and checked"
