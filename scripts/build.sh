#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            normal build in build/
#   scripts/build.sh sanitize   AddressSanitizer + UBSan build in build-sanitize/
#   scripts/build.sh tsan       ThreadSanitizer build in build-tsan/ (the tests
#                               that run threads: scripts/tsan-tests.sh)
# Further arguments name the targets to build (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-normal}"

case "$flavour" in
  normal)   dir="$root/build";          extra=() ;;
  sanitize) dir="$root/build-sanitize"; extra=(-DRELATA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DRELATA_BUILD_BENCH=OFF) ;;
  tsan)     dir="$root/build-tsan";     extra=(-DRELATA_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELATA_BUILD_BENCH=OFF) ;;
  *) echo "build: unknown flavour '$flavour' (use normal, sanitize or tsan)" >&2; exit 2 ;;
esac

if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}"
fi
shift $(( $# > 0 ? 1 : 0 ))
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
