#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each on its
# seed corpus for a few seconds, so that a target that no longer compiles or
# links, or an input that crashes or hangs it, fails the run.
#   scripts/fuzz.sh          every target through the same 20,000 inputs (seed 1), as CI runs it
#   scripts/fuzz.sh 480      every target for 8 minutes of new inputs
# What a target finds is kept in build-fuzz/findings/ (crash-..., timeout-...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-}"
# CI's run is the same every time, so that it fails only on a change of ours;
# a long run by hand explores.
if [ -n "$seconds" ]; then
  budget=(-max_total_time="$seconds")
  described="for $seconds s"
else
  budget=(-seed=1 -runs=20000)
  described="through 20,000 inputs (seed 1)"
fi
dir="$root/build-fuzz"

"$root/scripts/setup.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DRELATA_BUILD_TESTS=OFF -DRELATA_BUILD_BENCH=OFF
fi
targets=(pagefile_fuzzer:corpus pagedraw_fuzzer:corpus paradox_fuzzer:corpus-paradox)
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]%%:*}"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/findings"
for entry in "${targets[@]}"; do
  target="${entry%%:*}"
  corpus="${entry#*:}"
  echo "fuzz: $target $described on fuzz/$corpus"
  mkdir "$work/$target" # new inputs go here, so the seeds stay as they are
  # -timeout: an input that takes longer than this is a hang and fails the run
  "$dir/fuzz/$target" "${budget[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$target-" "$work/$target" "$root/fuzz/$corpus" 2>"$work/$target.log" || {
    tail -n 40 "$work/$target.log" >&2
    echo "fuzz: $target failed; the input is in $dir/findings/" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
done
