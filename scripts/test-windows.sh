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

# The scenarios are the tests of every test file that runs the program through the harness.
suites=$(grep -rlE --include='*.cpp' 'ScratchDir|"run_harness.h"' tests | xargs sed -nE 's/^TEST(_F|_P)?\(([A-Za-z0-9_]+),.*/\2/p' |
  sort -u | paste -sd '|')
KORVALEN_RUN="'$wine' '$root/build-mingw/korvalen.exe'" KORVALEN_RUN_SYSTEM=windows \
  ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)" -R "(^|/)($suites)\."
