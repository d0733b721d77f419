#!/usr/bin/env bash
# Fails when a folder includes a header from a folder above it. The order, top
# to bottom: app -> windows -> report and filters -> pagemodel -> platform ->
# core; report and filters stand side by side and know nothing of each other.
# core, the foundation on Qt Core alone, includes nothing of ours. The
# database engine stands beside the others on core alone: only the program
# reads it, and the band engine reads records through a seam of its own. The
# product table stands there too: the program hands it its rows. export, the
# command-line export's front, stands on core, database and tables alone, so
# that its program loads no Qt Gui; only app stands on it.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

declare -A forbidden=(
  [core]="platform database tables export pagemodel filters report windows app"
  [platform]="database tables export pagemodel filters report windows app"
  [database]="platform tables export pagemodel filters report windows app"
  [tables]="platform database export pagemodel filters report windows app"
  [export]="platform pagemodel filters report windows app"
  [pagemodel]="database export filters report windows app"
  [filters]="database export report windows app"
  [report]="database export filters windows app"
  [windows]="database export app"
  # the band engine's tests feed it rows of their own, with no program code
  [tests/report]="database export app"
  # the front's tests link the front alone
  [tests/export]="platform pagemodel filters report windows app"
)

status=0
for folder in "${!forbidden[@]}"; do
  for upper in ${forbidden[$folder]}; do
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$upper/" "$folder" --include='*.h' --include='*.cpp' || true)
    if [ -n "$hits" ]; then
      echo "$folder/ must not include from $upper/:"
      echo "$hits"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "layout: every include points down"
exit "$status"
