#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            normal build in build/
#   scripts/build.sh sanitize   AddressSanitizer + UBSan build in build-sanitize/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-normal}"

case "$flavour" in
  normal)   dir="$root/build";          extra=() ;;
  sanitize) dir="$root/build-sanitize"; extra=(-DRELATA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DRELATA_BUILD_BENCH=OFF) ;;
  *) echo "build: unknown flavour '$flavour' (use normal or sanitize)" >&2; exit 2 ;;
esac

if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}"
fi
cmake --build "$dir" --parallel "$(nproc)"
