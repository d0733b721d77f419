#!/usr/bin/env bash
# The price list's outputs timed against Python libraries doing the same job,
# in one run on one machine:
#   bench/speed.sh [PRODUCTS...]        default: 10000 100000 1000000
# For each shop size it builds a demo shop, then times listaprecos-export to PDF,
# page file, spreadsheet and web page (the formats the tool knows), ReportLab
# drawing the same list (page compression off) and xlwt writing the same cells,
# and prints wall time, peak memory, the output's size and its speed relative to its
# Python counterpart, each the median of SPEED_RUNS runs (default 3); the
# product workbook (xlsx) against XlsxWriter; then printing (pages per CPU
# second of the spool filter, see the end). Needs python3-reportlab,
# python3-xlwt, python3-xlsxwriter and GNU time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${RELATA_BIN:-$root/build/bin}"
python=/usr/bin/python3
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000 1000000)

for tool in /usr/bin/time "$bin/listaprecos-export" "$bin/listaprecos-demoshop"; do
  [ -x "$tool" ] || { echo "speed: $tool is missing (build first; GNU time is Debian's package time)" >&2; exit 1; }
done
"$python" -c 'import reportlab, xlwt' 2>/dev/null ||
  { echo "speed: install python3-reportlab and python3-xlwt" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/relata-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

formats=(pdf rpf)
help="$("$bin/listaprecos-export" --help 2>&1 || true)"
for format in xls htm; do
  grep -qw "$format" <<<"$help" && formats+=("$format")
done
# The compressed PDF, where the tool has it, against the same uncompressed ReportLab run.
grep -q -- '--compress' <<<"$help" && formats+=(pdf+compress)
# The PDF for sending (compressed, its fonts embedded as subsets), where the tool has it.
grep -q -- '--embed-fonts' <<<"$help" && formats+=(pdf+send)

runs="${SPEED_RUNS:-3}"

# Runs a command SPEED_RUNS times (default 3); prints the median "seconds
# peak-MiB". Each run starts with nothing left to write to the disk, so that
# no run pays for the writing of the one before.
measure() {
  : >"$work/times"
  for ((run = 0; run < runs; run++)); do
    sync
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
      { cat "$work/stderr" >&2; echo "speed: failed: $*" >&2; exit 1; }
    cat "$work/time" >>"$work/times"
  done
  sort -n "$work/times" | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.2f %.1f\n", $1, $2 / 1024 }'
}

# The size in MiB of the files named, together.
size() {
  du -cb "$@" | awk 'END { printf "%.1f", $1 / 1048576 }'
}

# The product table (-f xlsx) against Python's XlsxWriter writing the same
# cells in its constant-memory mode, where the tool has it and python3-xlsxwriter
# is installed: seconds, peak memory and the tool's speed and memory relative to it.
product_tables() {
  local n=$1
  grep -qw xlsx <<<"$help" || return 0
  "$python" -c 'import xlsxwriter' 2>/dev/null || { echo "speed: python3-xlsxwriter is missing; no xlsx line" >&2; return 0; }
  local xs xm s m ratio memory
  read -r xs xm < <(measure "$python" "$root/bench/scripts/pricelist_xlsxwriter.py" "$shop" "$work/xx.xlsx")
  printf '%-10s %-22s %9s %9s %9s %9s\n' "$n" "xlsxwriter xlsx" "$xs" "$xm" "$(size "$work/xx.xlsx")" ""
  read -r s m < <(measure "$bin/listaprecos-export" -q -f xlsx "$work/lista.xlsx")
  ratio=$(awk -v r="$xs" -v s="$s" 'BEGIN { if (s > 0) printf "%.1f", r / s; else print "-" }')
  memory=$(awk -v r="$xm" -v m="$m" 'BEGIN { if (m > 0) printf "%.1f", r / m; else print "-" }')
  printf '%-10s %-22s %9s %9s %9s %9s  (memory x%s less)\n' "$n" "listaprecos xlsx" "$s" "$m" \
    "$(size "$work/lista.xlsx")" "$ratio" "$memory"
  rm -f "$work/xx.xlsx" "$work/lista.xlsx"
}

# The whole list printed by the tool into the test queue, where one is set
# (see Printing below): seconds until the job is handed on, and peak memory.
# The server's own work on the job is not ours; the job is cancelled after
# each run so that a million products' 14,500 sheets do not keep it busy.
print_run() {
  local n=$1 s m
  [ -n "${CUPS_SERVER:-}" ] && [ -n "${RELATA_TEST_CUPS_PRINTER:-}" ] || return 0
  read -r s m < <(measure_then_cancel "$bin/listaprecos-export" -q --printer "$RELATA_TEST_CUPS_PRINTER")
  printf '%-10s %-22s %9s %9s %9s %9s\n' "$n" "listaprecos print" "$s" "$m" "" ""
}

measure_then_cancel() {
  local result
  result="$(measure "$@")"
  cancel -a "$RELATA_TEST_CUPS_PRINTER" 2>/dev/null || true
  echo "$result"
}

printf '%-10s %-22s %9s %9s %9s %9s\n' products output seconds 'peak MiB' 'out MiB' 'x python'
for n in "${sizes[@]}"; do
  shop="$work/shop$n.db"
  "$bin/listaprecos-demoshop" --products "$n" "$shop" >/dev/null
  printf '[LOJASYS]\ndriver=sqlite\ndatabase=%s\n' "$shop" >"$work/aliases.ini"
  export RELATA_ALIASES="$work/aliases.ini"

  read -r rl_s rl_m < <(measure "$python" "$root/bench/scripts/pricelist_reportlab.py" "$shop" "$work/rl.pdf")
  # xlwt keeps the whole workbook in memory: a million products take it over
  # six minutes a run and 1.7 GB, so by default it runs up to SPEED_XLWT_MAX.
  xw_s=- xw_m=-
  if [ "$n" -le "${SPEED_XLWT_MAX:-100000}" ]; then
    read -r xw_s xw_m < <(measure "$python" "$root/bench/scripts/pricelist_xlwt.py" "$shop" "$work/xw.xls")
  fi
  printf '%-10s %-22s %9s %9s %9s %9s\n' "$n" "reportlab pdf" "$rl_s" "$rl_m" "$(size "$work/rl.pdf")" ""
  printf '%-10s %-22s %9s %9s %9s %9s\n' "$n" "xlwt xls" "$xw_s" "$xw_m" \
    "$([ -f "$work/xw.xls" ] && size "$work/xw.xls" || echo -)" ""
  for format in "${formats[@]}"; do
    case "$format" in
      pdf+compress) args=(--compress -f pdf "$work/lista.pdf") ;;
      pdf+send)     args=(--compress --embed-fonts -f pdf "$work/lista.pdf") ;;
      *)            args=(-f "$format" "$work/lista.$format") ;;
    esac
    read -r s m < <(measure "$bin/listaprecos-export" -q "${args[@]}")
    case "$format" in
      xls) ref=$xw_s ;;
      *)   ref=$rl_s ;;
    esac
    ratio=$(awk -v r="$ref" -v s="$s" 'BEGIN { if (s > 0 && r != "-") printf "%.1f", r / s; else print "-" }')
    printf '%-10s %-22s %9s %9s %9s %9s\n' "$n" "listaprecos $format" "$s" "$m" "$(size "$work"/lista*)" "$ratio"
    rm -f "$work"/lista*
  done
  product_tables "$n"
  print_run "$n"
  rm -f "$shop" "$work/rl.pdf" "$work/xw.xls"
done

# Printing: the CUPS server is not ours to start, so with CUPS_SERVER and
# RELATA_TEST_CUPS_PRINTER set (source build/cups/env of scripts/cups.sh) the
# spool filter prints into that queue as the program does, and always onto
# Qt's PDF printer writing files (the drawing surface Qt's CUPS printer hands
# to CUPS); we count our own process's CPU: pages per CPU second (best of
# SPEED_RUNS prints of the built list), and one print that follows the build,
# as listaprecos-export --print runs it, with the second its first sheet is
# drawn or handed to the server, and its peak memory.
spool="$root/build/bench/SpoolFileBench"
queue=()
if [ -n "${CUPS_SERVER:-}" ] && [ -n "${RELATA_TEST_CUPS_PRINTER:-}" ]; then
  queue=(--queue "$RELATA_TEST_CUPS_PRINTER")
fi
if [ -x "$spool" ]; then
  for n in "${sizes[@]}"; do
    [ "$n" -le 100000 ] || continue # a million products print 14,500 sheets; 100,000 tell the rate
    echo "printing $n products:"
    "$spool" "$n" "$runs" "${queue[@]}" 2>/dev/null | sed 's/^/  /'
  done
else
  echo "speed: $spool is missing (built with the benchmarks); printing not measured" >&2
fi
