#!/usr/bin/env bash
# Checks the layering of the sources (docs/design.md): a file includes headers of its own
# folder and of the folders below it, never of one above; outside textio/as_written/
# only its door, read_sets.h, is included; and every source file is built, listed in
# src/CMakeLists.txt or tests/CMakeLists.txt. Prints each breach and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders of src/ from the bottom up; main.cpp stands above them all.
layers=(base textio header merge driver)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo "${#layers[@]}"  # src/main.cpp
}

failed=0
breach() { echo "$1"; failed=1; }

while IFS= read -r file; do
  relative=${file#src/}
  folder=${relative%%/*}
  [ "$folder" = "$relative" ] && folder=main
  own=$(rank "$folder")
  while IFS= read -r included; do
    target=${included%%/*}
    if [ "$target" = "$included" ] || [ "$(rank "$target")" = "${#layers[@]}" ]; then
      breach "$file includes \"$included\", which names no folder of src/"
    elif [ "$(rank "$target")" -gt "$own" ]; then
      breach "$file includes \"$included\", of the folder $target above its own ($folder)"
    fi
    case "$included" in
      textio/as_written/read_sets.h) ;;
      textio/as_written/*)
        [[ "$relative" == textio/as_written/* ]] ||
          breach "$file includes \"$included\"; outside textio/as_written/ only read_sets.h is included" ;;
    esac
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

# The tests and the tools include the program's headers; the program includes none of theirs.
while IFS= read -r file; do
  breach "$file includes a header of tests/, fuzz/ or bench/"
done < <(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(support/|run_harness|surf_fixture|fuzz_|sample_data)' src || true)

while IFS= read -r file; do
  relative=${file#src/}
  [ "$relative" = main.cpp ] && continue
  grep -qE "^[[:space:]]*${relative//./\\.}\$" src/CMakeLists.txt || breach "$file is not listed in src/CMakeLists.txt"
done < <(find src -name '*.cpp' | sort)
while IFS= read -r file; do
  relative=${file#tests/}
  grep -qE "(^|[[:space:]])${relative//./\\.}(\$|[[:space:])])" tests/CMakeLists.txt ||
    breach "$file is not listed in tests/CMakeLists.txt"
done < <(find tests -name '*.cpp' | sort)

[ "$failed" -eq 0 ] && echo "every include points down the layers, and every source is built"
exit "$failed"
