#!/usr/bin/env bash
# Start to first page: how long a user waits from launching listaprecos until
# the preview shows the price list's first page.
#   bench/first_page.sh [PRODUCTS]        default: 200000
# Builds a demo shop, then runs the program SPEED_RUNS times (default 3) on
# Qt's offscreen display with RELATA_FIRST_PAGE_TIME=1, under which it writes
# the seconds from its start to the first page drawn and closes; prints the
# median and the best of them, with the CPU seconds and peak memory of the
# median run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${RELATA_BIN:-$root/build/bin}"
products="${1:-200000}"
runs="${SPEED_RUNS:-3}"

for tool in /usr/bin/time "$bin/listaprecos" "$bin/listaprecos-demoshop"; do
  [ -x "$tool" ] || { echo "first_page: $tool is missing (build first; GNU time is Debian's package time)" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/relata-first-page.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$bin/listaprecos-demoshop" --products "$products" "$work/loja.db" >/dev/null
printf '[LOJASYS]\ndriver=sqlite\ndatabase=%s\n' "$work/loja.db" >"$work/aliases.ini"

: >"$work/runs"
for ((run = 0; run < runs; run++)); do
  sync
  RELATA_ALIASES="$work/aliases.ini" QT_QPA_PLATFORM=offscreen RELATA_FIRST_PAGE_TIME=1 \
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$bin/listaprecos" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; echo "first_page: listaprecos failed" >&2; exit 1; }
  first="$(sed -n 's/^listaprecos: first page drawn \([0-9.]*\) s after start$/\1/p' "$work/err")"
  [ -n "$first" ] || { cat "$work/err" >&2; echo "first_page: no page was drawn" >&2; exit 1; }
  read -r user system kib <"$work/time"
  echo "$first $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }') $kib" >>"$work/runs"
done
sort -n "$work/runs" | awk -v n="$runs" -v products="$products" '
  NR == 1 { best = $1 }
  NR == int((n + 1) / 2) { median = $1; cpu = $2; mib = $3 / 1024 }
  END { printf "%d products: first page drawn %.2f s after start (median of %d; best %.2f s), %.2f s of CPU, peak %.0f MiB\n",
               products, median, n, best, cpu, mib }'
