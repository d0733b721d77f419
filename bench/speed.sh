#!/usr/bin/env bash
# The price list's outputs timed against Python libraries doing the same job,
# in one run on one machine:
#   bench/speed.sh [PRODUCTS...]        default: 10000 100000 1000000
# For each shop size it builds a demo shop, then times listaprecos-export to PDF,
# page file, spreadsheet and web page (the formats the tool knows), ReportLab
# drawing the same list (page compression off), the same list written in C with
# libharu (build/bench/pricelist_libharu, built where libhpdf-dev is installed)
# and xlwt writing the same cells, and prints wall time, CPU time (user and
# system, every thread), peak memory, the output's size and its speed relative
# to its Python counterpart, each the median of SPEED_RUNS runs (default 3); the
# product workbook (xlsx) against XlsxWriter; then printing (pages per CPU
# second of the spool filter, see the end). Needs GNU time and python3-xlwt; a
# peer whose library is missing (python3-reportlab, python3-xlsxwriter,
# libhpdf-dev) is said so and left out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${RELATA_BIN:-$root/build/bin}"
python=/usr/bin/python3
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000 1000000)

for tool in /usr/bin/time "$bin/listaprecos-export" "$bin/listaprecos-demoshop"; do
  [ -x "$tool" ] || { echo "speed: $tool is missing (build first; GNU time is Debian's package time)" >&2; exit 1; }
done
"$python" -c 'import xlwt' 2>/dev/null || { echo "speed: install python3-xlwt" >&2; exit 1; }
reportlab=yes
"$python" -c 'import reportlab' 2>/dev/null ||
  { reportlab=; echo "speed: python3-reportlab is missing; no reportlab line" >&2; }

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

# Runs a command SPEED_RUNS times (default 3); prints the medians "seconds
# CPU-seconds peak-MiB". Each run starts with nothing left to write to the disk, so that
# no run pays for the writing of the one before.
measure() {
  : >"$work/times"
  for ((run = 0; run < runs; run++)); do
    sync
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
      { cat "$work/stderr" >&2; echo "speed: failed: $*" >&2; exit 1; }
    cat "$work/time" >>"$work/times"
  done
  local wall cpu peak
  wall=$(median 1 <"$work/times")
  cpu=$(awk '{ printf "%.2f\n", $2 + $3 }' "$work/times" | median 1)
  peak=$(median 4 <"$work/times")
  echo "$wall $cpu $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}

# The median of the column given (from 1) of the lines read.
median() {
  sort -n -k"$1","$1" | awk -v c="$1" -v n="$runs" 'NR == int((n + 1) / 2) { print $c }'
}

# The C peer: the list drawn with libharu, where it was built.
peer_c="$root/build/bench/pricelist_libharu"
[ -x "$peer_c" ] ||
  echo "speed: $peer_c is missing (libhpdf-dev was not installed when the benchmarks were built); no libharu line" >&2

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
  local xs xc xm s c m ratio memory
  read -r xs xc xm < <(measure "$python" "$root/bench/scripts/pricelist_xlsxwriter.py" "$shop" "$work/xx.xlsx")
  line "$n" "xlsxwriter xlsx" "$xs" "$xc" "$xm" "$(size "$work/xx.xlsx")" ""
  echo
  read -r s c m < <(measure "$bin/listaprecos-export" -q -f xlsx "$work/lista.xlsx")
  ratio=$(awk -v r="$xs" -v s="$s" 'BEGIN { if (s > 0) printf "%.1f", r / s; else print "-" }')
  memory=$(awk -v r="$xm" -v m="$m" 'BEGIN { if (m > 0) printf "%.1f", r / m; else print "-" }')
  line "$n" "listaprecos xlsx" "$s" "$c" "$m" "$(size "$work/lista.xlsx")" "$ratio"
  echo "  (memory x$memory less)"
  rm -f "$work/xx.xlsx" "$work/lista.xlsx"
}

# The whole list printed by the tool into the test queue, where one is set
# (see Printing below): seconds until the job is handed on, and peak memory.
# The server's own work on the job is not ours; the job is cancelled after
# each run so that a million products' 14,500 sheets do not keep it busy.
print_run() {
  local n=$1 s c m
  [ -n "${CUPS_SERVER:-}" ] && [ -n "${RELATA_TEST_CUPS_PRINTER:-}" ] || return 0
  read -r s c m < <(measure_then_cancel "$bin/listaprecos-export" -q --printer "$RELATA_TEST_CUPS_PRINTER")
  line "$n" "listaprecos print" "$s" "$c" "$m" "" ""
  echo
}

measure_then_cancel() {
  local result
  result="$(measure "$@")"
  cancel -a "$RELATA_TEST_CUPS_PRINTER" 2>/dev/null || true
  echo "$result"
}

line() {
  printf '%-10s %-22s %9s %9s %9s %9s %9s' "$@"
}

line products output seconds 'CPU s' 'peak MiB' 'out MiB' 'x python'
echo
for n in "${sizes[@]}"; do
  shop="$work/shop$n.db"
  "$bin/listaprecos-demoshop" --products "$n" "$shop" >/dev/null
  printf '[LOJASYS]\ndriver=sqlite\ndatabase=%s\n' "$shop" >"$work/aliases.ini"
  export RELATA_ALIASES="$work/aliases.ini"

  rl_s=- rl_c=- rl_m=-
  if [ -n "$reportlab" ]; then
    read -r rl_s rl_c rl_m < <(measure "$python" "$root/bench/scripts/pricelist_reportlab.py" "$shop" "$work/rl.pdf")
  fi
  hp_s=- hp_c=- hp_m=-
  if [ -x "$peer_c" ]; then
    read -r hp_s hp_c hp_m < <(measure "$peer_c" "$shop" "$work/hp.pdf")
  fi
  # xlwt keeps the whole workbook in memory: a million products take it over
  # six minutes a run and 1.7 GB, so by default it runs up to SPEED_XLWT_MAX.
  xw_s=- xw_c=- xw_m=-
  if [ "$n" -le "${SPEED_XLWT_MAX:-100000}" ]; then
    read -r xw_s xw_c xw_m < <(measure "$python" "$root/bench/scripts/pricelist_xlwt.py" "$shop" "$work/xw.xls")
  fi
  if [ -n "$reportlab" ]; then
    line "$n" "reportlab pdf" "$rl_s" "$rl_c" "$rl_m" "$(size "$work/rl.pdf")" ""
    echo
  fi
  if [ -x "$peer_c" ]; then
    line "$n" "libharu pdf (C)" "$hp_s" "$hp_c" "$hp_m" "$(size "$work/hp.pdf")" ""
    echo
  fi
  line "$n" "xlwt xls" "$xw_s" "$xw_c" "$xw_m" "$([ -f "$work/xw.xls" ] && size "$work/xw.xls" || echo -)" ""
  echo
  for format in "${formats[@]}"; do
    case "$format" in
      pdf+compress) args=(--compress -f pdf "$work/lista.pdf") ;;
      pdf+send)     args=(--compress --embed-fonts -f pdf "$work/lista.pdf") ;;
      *)            args=(-f "$format" "$work/lista.$format") ;;
    esac
    read -r s c m < <(measure "$bin/listaprecos-export" -q "${args[@]}")
    case "$format" in
      xls) ref=$xw_s ;;
      *)   ref=$rl_s ;;
    esac
    ratio=$(awk -v r="$ref" -v s="$s" 'BEGIN { if (s > 0 && r != "-") printf "%.1f", r / s; else print "-" }')
    line "$n" "listaprecos $format" "$s" "$c" "$m" "$(size "$work"/lista*)" "$ratio"
    # Against the C peer: its time and CPU over ours.
    if [ "$hp_s" != - ] && [ "$format" = pdf ]; then
      awk -v hs="$hp_s" -v hc="$hp_c" -v s="$s" -v c="$c" 'BEGIN {
        printf "  (libharu takes x%s the time, x%s the CPU)", (s > 0 ? sprintf("%.1f", hs / s) : "-"), (c > 0 ? sprintf("%.1f", hc / c) : "-") }'
    fi
    echo
    rm -f "$work"/lista*
  done
  product_tables "$n"
  print_run "$n"
  rm -f "$shop" "$work/rl.pdf" "$work/hp.pdf" "$work/xw.xls"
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
