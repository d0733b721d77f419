#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh              normal build (build/)
#   ./test.sh --sanitize   AddressSanitizer + UBSan build (build-sanitize/)
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

flavour=normal
case "${1:-}" in
  "") ;;
  --sanitize) flavour=sanitize ;;
  *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$flavour"

dir="$root/build"
[ "$flavour" = sanitize ] && dir="$root/build-sanitize"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_init_order=1}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
