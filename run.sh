#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program; without a display,
# writes the price list to a file with listaprecos-export instead (PDF when the
# tool can, else a report page file) and says where it is.
# Without an alias LOJASYS of the user's own, both run on the demo shop
# (build/demo/loja.db) through an aliases file of their own; the user's settings
# are not touched.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" normal

has_lojasys() {
  local file
  for file in "${RELATA_ALIASES:-}" "${XDG_CONFIG_HOME:-$HOME/.config}/relata/aliases.ini" /etc/relata/aliases.ini; do
    if [ -n "$file" ] && [ -f "$file" ]; then
      grep -qiE '^[[:space:]]*\[[[:space:]]*lojasys[[:space:]]*\]' "$file"
      return
    fi
  done
  return 1
}

if ! has_lojasys; then
  demo="$root/build/demo"
  mkdir -p "$demo"
  if [ ! -f "$demo/loja.db" ]; then
    "$root/build/bin/listaprecos-demoshop" "$demo/loja.db"
  fi
  printf '[LOJASYS]\ndriver=sqlite\ndatabase=%s\n' "$demo/loja.db" >"$demo/aliases.ini"
  echo "run: no alias LOJASYS of your own; using the demo shop $demo/loja.db"
  export RELATA_ALIASES="$demo/aliases.ini"
fi

# With a screen, the program itself; without one, the price list goes to a file.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$root/build/bin/listaprecos" "$@"
fi

export_tool="$root/build/bin/listaprecos-export"
format=rpf
if "$export_tool" --help 2>/dev/null | tr '\n' ' ' | grep -oE 'Output format \([^)]*\)' | grep -qiw pdf; then
  format=pdf
fi
output="$root/build/lista-de-precos.$format"
echo "run: no display (DISPLAY and WAYLAND_DISPLAY are not set); writing the price list to a file instead"
if "$export_tool" "$output"; then
  echo "run: the price list is in $output"
else
  status=$?
  echo "run: listaprecos-export could not write the price list (see above)" >&2
  exit "$status"
fi
