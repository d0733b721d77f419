#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
# Without an alias LOJASYS of the user's own, the program runs on the demo shop
# (build/demo/loja.db) through an aliases file of its own; the user's settings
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

program="$root/build/bin/listaprecos"
if [ ! -x "$program" ]; then
  echo "run: the build is done; the program itself is not part of this version yet."
  exit 0
fi
exec "$program" "$@"
