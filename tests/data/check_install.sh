#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a
# user, and checks what lands there with the tools distributions use: the
# desktop entry and the metainfo validate, both manual pages format without a
# warning, the installed programs answer --version.
#   check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/listaprecos
  bin/listaprecos-export
  bin/listaprecos-demoshop
  libexec/listaprecos/listaprecos-export-pages
  share/applications/listaprecos.desktop
  share/metainfo/org.relata.listaprecos.metainfo.xml
  share/icons/hicolor/scalable/apps/listaprecos.svg
  share/icons/hicolor/256x256/apps/listaprecos.png
  share/man/man1/listaprecos.1.gz
  share/man/man1/listaprecos-export.1.gz
  share/doc/listaprecos/aliases.ini.example
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
[ "$installed" = "$wanted" ] || fail "installed files differ from the list:
$(diff <(echo "$wanted") <(echo "$installed") || true)"

desktop-file-validate "$prefix/share/applications/listaprecos.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.relata.listaprecos.metainfo.xml" \
  || fail "the metainfo does not validate"

# The PNG icon is 256 by 256 pixels: the width and height of its IHDR chunk.
size="$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/listaprecos.png" | tr -d ' \n')"
[ "$size" = "0000010000000100" ] || fail "the PNG icon is not 256 x 256 (IHDR $size)"

for page in listaprecos listaprecos-export; do
  warnings="$(mktemp)"
  text="$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$warnings")"
  [ ! -s "$warnings" ] || fail "man -l $page.1.gz warns: $(cat "$warnings")"
  rm -f "$warnings"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "ALIASES FILE" "EXIT STATUS" EXAMPLES; do
    grep -q "^$heading" <<<"$text" || fail "$page(1) has no $heading section"
  done
  grep -q -- "--version" <<<"$text" || fail "$page(1) does not describe --version"
done

for program in listaprecos listaprecos-export; do
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version)"
  [[ "$version" =~ ^$program\ \(Lista\ de\ Preços\)\ [0-9]+\.[0-9]+ ]] || fail "$program --version printed \"$version\""
done
# listaprecos-export finds the page writers' program where it was installed.
answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/listaprecos-export" --from "$prefix/none.rpf" "$prefix/x.pdf" 2>&1 || true)"
grep -q "none.rpf" <<<"$answer" || fail "listaprecos-export did not reach its page writers: $answer"
echo "check_install: ${#expected[@]} files installed and checked"
