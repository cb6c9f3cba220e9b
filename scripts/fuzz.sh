#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ in build-fuzz, replays every kept finding and
# seed once (ctest there), then fuzzes each target for SECONDS seconds (default 20), one
# after another. New inputs go to build-fuzz/work/<target>/corpus; a crash, a hang (over 10
# seconds) or a sanitizer report stops the script with its report and leaves the input in
# build-fuzz/work/<target>/findings. Inputs may be as long as 64 KiB from the first run on
# (-len_control=0), so that long records and values and whole data blocks are tried within
# the short run too.
#   usage: scripts/fuzz.sh [SECONDS] [extra libFuzzer options, e.g. -fork=8]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
scripts/install-build-tools.sh cmake make clang libclang-rt-14-dev
(cd fuzz && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)" &&
  ctest --preset fuzz)
for target in fixed_column free_format whole_run; do
  work="$PWD/build-fuzz/work/$target"
  rm -rf "$work/findings"
  mkdir -p "$work/corpus" "$work/findings"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  echo "== fuzzing $target for $seconds s"
  if ! build-fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -max_len=65536 -len_control=0 -dict=fuzz/surf.dict -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" \
      "$work/corpus" >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    echo "fuzzing $target found a fault; the input is in $work/findings" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" || true
  # With -fork and -ignore_crashes the fuzzer carries on past a finding and ends well.
  if compgen -G "$work/findings/*" >/dev/null; then
    echo "fuzzing $target found a fault; the input is in $work/findings" >&2
    exit 1
  fi
done
