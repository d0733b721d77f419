#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" normal

program="$root/build/bin/listaprecos"
if [ ! -x "$program" ]; then
  echo "run: the build is done; the program itself is not part of this version yet."
  exit 0
fi
exec "$program" "$@"
