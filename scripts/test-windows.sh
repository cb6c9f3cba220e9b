#!/usr/bin/env bash
# Tests the Windows program under Wine: cross-builds korvalen.exe, merges the bundled example
# with it and with the Linux program and compares the files they leave byte for byte, then
# runs the end-to-end scenarios of the test suite against korvalen.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-build-tools.sh cmake g++ make libgtest-dev libgmock-dev g++-mingw-w64-x86-64 groff-base wine64

cmake -S . -B build-mingw --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKORVALEN_TESTS=OFF >/dev/null
cmake --build build-mingw -j "$(nproc)" --target korvalen
# The Linux program and the scenarios: scripts/test.sh's build, up to date.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"

# A private Wine set-up, made once for this run and removed with it; WINEDEBUG=-all keeps
# Wine's own notes off the program's standard error.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine-prefix WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
"$wine" wineboot --init >/dev/null 2>&1

[ -f examples/korvalen.inp ] || { echo "examples/korvalen.inp is missing"; exit 1; }
# The input names and the output name of the example: columns 36 on of records 3 and after.
names=()
while IFS= read -r name; do names+=("$name"); done < <(
  tr -d '\r' <examples/korvalen.inp |
    awk 'NR == 2 { count = substr($0, 36, 10) + 0 }
         NR >= 3 && NR <= count + 3 { name = substr($0, 36, 132); sub(/ +$/, "", name); sub(/^ +/, "", name); print name }')
output=${names[-1]}
unset 'names[-1]'

merge_example() {  # directory, program command...
  local dir=$1
  shift
  mkdir "$dir"
  cp examples/korvalen.inp "$dir"/
  for name in "${names[@]}"; do cp "examples/$name" "$dir/$name"; done
  local status=0
  (cd "$dir" && "$@" </dev/null >console.out 2>console.err) || status=$?
  echo "$status" >"$dir/status"
}
merge_example "$scratch/linux" "$root/build/korvalen"
merge_example "$scratch/windows" "$wine" "$root/build-mingw/korvalen.exe"

failed=0
if ! cmp -s "$scratch/linux/status" "$scratch/windows/status"; then
  echo "example: exit status $(cat "$scratch/linux/status") on Linux, $(cat "$scratch/windows/status") under Wine"
  failed=1
fi
for file in korvalen.lst "$output"; do
  if cmp "$scratch/linux/$file" "$scratch/windows/$file"; then
    echo "example: $file is the same byte for byte ($(wc -c <"$scratch/windows/$file") bytes)"
  else
    failed=1
  fi
done
for file in console.out console.err; do
  if [ -s "$scratch/windows/$file" ]; then
    echo "example: the Windows run wrote to the console:" && cat "$scratch/windows/$file"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || { echo "the Windows example run differs from the Linux one"; exit 1; }

# Names in UTF-8 open the same files under Wine as on Linux and are shown as written; other
# bytes are read in the ANSI code page (Wine's is Windows-1252 here, where byte E9 is "é").
# The second input is named in that code page; in the second pair of runs it is missing.
utf8_output='sortie é.dat'
names_run() {  # directory, second input's file name here, its name in the control file, program command...
  local dir=$1 second_file=$2 second_name=$3
  shift 3
  mkdir "$dir"
  cp "examples/${names[0]}" "$dir/données.dat"
  cp "examples/${names[1]}" "$dir/$second_file"
  printf '%-35s%s\r\n' "Names in UTF-8" "" "Number of input files" 2 "Input file 1" "données.dat" \
    "Input file 2" "$second_name" "Output file" "$utf8_output" >"$dir/korvalen.inp"
  local status=0
  (cd "$dir" && "$@" </dev/null >console.out 2>console.err) || status=$?
  echo "$status" >"$dir/status"
  tr -d '\r' <"$dir/console.err" >"$dir/diagnostic"
}
for case in merged:0 missing:8; do
  name=${case%:*}
  second_name=$'caf\xe9.dat'
  [ "$name" = missing ] && second_name=manquée.dat
  names_run "$scratch/$name-linux" $'caf\xe9.dat' "$second_name" "$root/build/korvalen"
  names_run "$scratch/$name-windows" café.dat "$second_name" "$wine" "$root/build-mingw/korvalen.exe"
  [ "$(cat "$scratch/$name-windows/status")" = "${case#*:}" ] ||
    { echo "names in UTF-8, $name: exit status $(cat "$scratch/$name-windows/status") under Wine"; failed=1; }
  for file in status diagnostic korvalen.lst "$utf8_output"; do
    if [ -e "$scratch/$name-linux/$file" ] || [ -e "$scratch/$name-windows/$file" ]; then
      cmp "$scratch/$name-linux/$file" "$scratch/$name-windows/$file" || failed=1
    fi
  done
done
grep -q 'manquée.dat' "$scratch/missing-windows/diagnostic" ||
  { echo "names in UTF-8: the diagnostic does not show the name as written"; failed=1; }
# On a console the diagnostic goes out as characters; script(1) gives the run a terminal.
if command -v script >/dev/null; then
  (cd "$scratch/missing-windows" &&
    timeout 120 script -qc "'$wine' '$root/build-mingw/korvalen.exe' </dev/null" /dev/null) >"$scratch/console" || true
  grep -q 'manquée.dat' "$scratch/console" ||
    { echo "names in UTF-8: a console shows the name otherwise:" && cat -v "$scratch/console"; failed=1; }
fi
[ "$failed" -eq 0 ] || { echo "names in UTF-8 open other files under Wine than on Linux"; exit 1; }
echo "names in UTF-8 and in the ANSI code page: the same files and diagnostics as on Linux"

# The scenarios are the tests of every test file that runs the program through the harness.
suites=$(grep -rlE --include='*.cpp' 'ScratchDir|"run_harness.h"' tests | xargs sed -nE 's/^TEST(_F|_P)?\(([A-Za-z0-9_]+),.*/\2/p' |
  sort -u | paste -sd '|')
KORVALEN_RUN="'$wine' '$root/build-mingw/korvalen.exe'" KORVALEN_RUN_SYSTEM=windows \
  ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)" -R "(^|/)($suites)\."
