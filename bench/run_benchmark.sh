#!/usr/bin/env bash
# End-to-end benchmark: generates inputs in each data set's spelling and arrangement, then on
# the same data times two plain copies of all inputs into one file (cat, which copies inside
# the kernel, and a read/write copy with 1 MiB blocks) and the same-I/O floor (every input read
# with 1 MiB reads, exactly as many bytes written as the merged output holds, in 256 KiB
# writes) against the merge by korvalen, and with --portable the merge by the build with only
# the portable text reads, all in one interleaved run; proves every merged output exact, and
# shows the merge's peak memory at a tenth of the periods beside the full run.
set -euo pipefail
export LC_ALL=C  # a decimal point in every number the script reads or prints

usage() {
  cat <<'EOF'
usage: bench/run_benchmark.sh [options]
  --inputs N      input files (default 20)
  --stations N    stations per input (default 500)
  --periods N     hourly periods (default 240)
  --layouts "L.." data sets to run, each SPELLING-ARRANGEMENT (default: all ten), of the spellings
                  written, decimals, shortest, listed, exponent and the arrangements lines (a line
                  per station) and block (a block per line); also records, columns, oneline, mixed
  --portable      also time the merge by the build with only the portable reads (-DKORVALEN_SIMD=OFF)
  --runs N        timed runs of each command; the median is shown (default 5)
  --fastest       show the fastest of the runs instead, each figure its own least: where the
                  kernel's time swings from run to run (a virtual machine whose host takes back
                  free memory makes the next command that writes fresh pages pay for them), the
                  least is the figure least disturbed
  --seed N        seed of the generated values (default 1)
  --workdir DIR   where the data goes (default: a new directory under ${TMPDIR:-/tmp})
  --keep          keep the generated data
  --cpu N         run every timed command on CPU N alone (taskset), for steadier times
Times are from /usr/bin/time: user (%U) and system (%S) seconds, peak resident memory (%M);
wall seconds are taken around the same command to the microsecond (%e shows hundredths).
MB/s counts 10^6 bytes; memory is shown in MiB.
EOF
}

all_layouts="written-lines written-block decimals-lines decimals-block shortest-lines shortest-block"
all_layouts="$all_layouts listed-lines listed-block exponent-lines exponent-block"
inputs=20 stations=500 periods=240 layouts=$all_layouts runs=5 seed=1 workdir="" keep=0 cpu="" portable=0
statistic=median
while [ $# -gt 0 ]; do
  case "$1" in
    --inputs) inputs=$2; shift 2 ;;
    --stations) stations=$2; shift 2 ;;
    --periods) periods=$2; shift 2 ;;
    --layouts) layouts=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --workdir) workdir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --portable) portable=1; shift ;;
    --fastest) statistic=least; shift ;;
    --cpu) cpu=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
done
[ "$runs" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }
pin=()
[ -z "$cpu" ] || pin=(taskset -c "$cpu")

cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-build-tools.sh cmake g++ make time libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target korvalen korvalen_generate korvalen_check_merge korvalen_block_copy >/dev/null
program=$root/build-bench/korvalen
portable_program=$root/build-bench-portable/korvalen
if [ "$portable" -eq 1 ]; then
  cmake --preset bench -B build-bench-portable -DKORVALEN_SIMD=OFF >/dev/null
  cmake --build build-bench-portable -j "$(nproc)" --target korvalen >/dev/null
fi
block_copy=$root/build-bench/bench/korvalen_block_copy
generate=$root/build-bench/bench/korvalen_generate
check=$root/build-bench/bench/korvalen_check_merge

if [ -z "$workdir" ]; then
  workdir=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-bench.XXXXXX")
else
  mkdir -p "$workdir"
  workdir=$(cd "$workdir" && pwd)
fi
[ "$keep" -eq 1 ] || trap 'rm -rf "$workdir"' EXIT

# Median of the numbers given as arguments.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bytes_of() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }

# Runs a command under /usr/bin/time and appends "wall user system peak_kb" to the file $1.
# %e shows only hundredths, too coarse for a copy of a tenth of a second, so the wall time
# is taken to the microsecond around the same command.
timed() {
  local record=$1; shift
  local figures start end
  figures=$(mktemp)
  start=$EPOCHREALTIME
  /usr/bin/time -f '%e %U %S %M' -o "$figures" "${pin[@]}" "$@"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.6f %s %s %s\n", e - s, $2, $3, $4 }' "$figures" >>"$record"
  rm -f "$figures"
}

copy_once() { (cd "$1" && rm -f copy.dat && sync && timed "$2" cat input_*.dat >copy.dat); }
block_copy_once() { (cd "$1" && rm -f copy.dat && sync && timed "$2" "$block_copy" input_*.dat >copy.dat); }
# The same-I/O floor writes as many bytes as the merged output of the warm-up run holds.
floor_once() {
  (cd "$1" && rm -f copy.dat && sync &&
    timed "$2" "$block_copy" --output-bytes "$(bytes_of merged.dat)" input_*.dat >copy.dat)
}

merge_once() {  # directory times-file [program]
  (cd "$1" && rm -f merged.dat korvalen.lst && sync && timed "$2" "${3:-$program}")
  # The program tells a merged run from a rejected one only in its list file.
  grep -q 'Date/time of last record processed:' "$1/korvalen.lst" ||
    { echo "the merge in $1 did not run to its end; see $1/korvalen.lst" >&2; exit 1; }
}

least() { printf '%s\n' "$@" | sort -g | head -n 1; }

# Field $2 (1 wall, 2 user, 3 system, 4 peak KB) of the file $1, as the median (or with
# --fastest the least) over its runs.
figure_of() { "$statistic" $(awk -v f="$2" '{ print $f }' "$1"); }

generate_into() {  # directory periods layout
  mkdir -p "$1"
  "$generate" "$1" "$inputs" "$stations" "$2" "$3" "$seed"
}

verify() {  # directory periods
  "$check" "$1/merged.dat" "$inputs" "$stations" "$2" "$seed" >/dev/null ||
    { echo "the merged output in $1 differs from its inputs" >&2; exit 1; }
}

summary=$workdir/summary.txt
: >"$summary"
echo "KORVALEN end-to-end benchmark: $inputs inputs x $stations stations x $periods periods, $runs runs, seed $seed"
changed=$(git status --porcelain -- src 2>/dev/null | grep -q . && echo " with uncommitted changes in src/" || true)
echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$changed, $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"

for layout in $layouts; do
  data=$workdir/$layout
  echo "== $layout: generating"
  generate_into "$data" "$periods" "$layout"
  in_bytes=$(bytes_of "$data"/input_*.dat)
  cat "$data"/input_*.dat >/dev/null  # warm the page cache
  copy_once "$data" "$workdir/warm.txt"
  block_copy_once "$data" "$workdir/warm.txt"
  merge_once "$data" "$workdir/warm.txt"
  verify "$data" "$periods"
  merged_bytes=$(bytes_of "$data/merged.dat")
  floor_once "$data" "$workdir/warm.txt"
  tasks="copy rwcopy floor merge"
  if [ "$portable" -eq 1 ]; then
    tasks="$tasks portable"
    merge_once "$data" "$workdir/warm.txt" "$portable_program"
    verify "$data" "$periods"
  fi
  for task in $tasks; do : >"$data/$task.times"; done
  for run in $(seq "$runs"); do
    echo "== $layout: run $run of $runs"
    copy_once "$data" "$data/copy.times"
    block_copy_once "$data" "$data/rwcopy.times"
    floor_once "$data" "$data/floor.times"
    merge_once "$data" "$data/merge.times"
    [ "$portable" -eq 0 ] || merge_once "$data" "$data/portable.times" "$portable_program"
  done
  verify "$data" "$periods"
  echo "== $layout: merged outputs verified exact"
  for task in $tasks; do
    case $task in
      merge | portable | floor) out_bytes=$merged_bytes ;;
      *) out_bytes=$in_bytes ;;
    esac
    echo "$layout $task $in_bytes $out_bytes $(figure_of "$data/$task.times" 1) $(figure_of "$data/$task.times" 2)" \
      "$(figure_of "$data/$task.times" 3) $(figure_of "$data/$task.times" 4)" >>"$summary"
  done
  [ "$keep" -eq 1 ] || rm -f "$data"/*.dat
done

# Peak memory must not grow with the number of periods: a tenth of them beside the full run.
memory_layout=${layouts%% *}
few_periods=$((periods / 10 > 0 ? periods / 10 : 1))
small=$workdir/$memory_layout-$few_periods
echo "== memory: $memory_layout at $few_periods periods"
generate_into "$small" "$few_periods" "$memory_layout"
: >"$small/merge.times"
for run in $(seq "$runs"); do merge_once "$small" "$small/merge.times"; done
verify "$small" "$few_periods"
few_rss=$(figure_of "$small/merge.times" 4)
full_rss=$(awk -v l="$memory_layout" '$1 == l && $2 == "merge" { print $8 }' "$summary")

echo
shown=$([ "$statistic" = median ] && echo "Medians" || echo "Fastest (each figure its least)")
echo "$shown of $runs runs; $inputs inputs x $stations stations x $periods periods"
awk '
  BEGIN {
    printf "%-14s %-8s %9s %9s %8s %8s %8s %9s %9s %9s\n", "data set", "task", "in MB", "out MB", "wall s",
      "user s", "sys s", "peak MiB", "in MB/s", "out MB/s"
  }
  {
    wall = $5 > 0.000001 ? $5 : 0.000001
    printf "%-14s %-8s %9.1f %9.1f %8.3f %8.2f %8.2f %9.1f %9.1f %9.1f\n", $1, $2, $3 / 1e6, $4 / 1e6, $5, $6,
      $7, $8 / 1024, $3 / 1e6 / wall, $4 / 1e6 / wall
    time[$1, $2] = wall
    if ($2 == "merge") order[++n] = $1
    if ($2 == "portable") portable = 1
  }
  END {
    print ""
    printf "%-14s %10s %10s %10s", "wall ratios", "merge/cat", "merge/copy", "merge/floor"
    if (portable) printf " %14s %15s", "portable/floor", "portable/merge"
    printf "\n"
    for (i = 1; i <= n; i++) {
      l = order[i]
      printf "%-14s %10.2f %10.2f %10.2f", l, time[l, "merge"] / time[l, "copy"], time[l, "merge"] / time[l, "rwcopy"],
        time[l, "merge"] / time[l, "floor"]
      if (portable) printf " %14.2f %15.2f", time[l, "portable"] / time[l, "floor"], time[l, "portable"] / time[l, "merge"]
      printf "\n"
    }
  }' "$summary"
awk -v l="$memory_layout" -v p="$few_periods" -v r="$few_rss" -v P="$periods" -v R="$full_rss" 'BEGIN {
  printf "peak memory of the merge (%s): %.1f MiB at %d periods, %.1f MiB at %d periods\n", l, r / 1024, p, R / 1024, P
}'
echo "merged outputs verified exact against the generated values"
