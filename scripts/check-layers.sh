#!/usr/bin/env bash
# Checks the layering of the sources (docs/design.md): a file of src/ includes headers of its
# own folder and of the folders below it, never of one above nor of the tests or the tools;
# outside textio/as_written/ only its door, read_sets.h, is included; and every .cpp file is
# built, listed in the CMakeLists.txt of src/, tests/, bench/ or fuzz/. Prints each breach and
# fails when there is one.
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

# Whether the CMake list $2 names the file $1 as a word of its own.
listed() { grep -qE "(^|[[:space:](])${1//./\\.}(\$|[[:space:])])" "$2"; }

# src/main.cpp is the program's own source, built by the top CMakeLists.txt.
for folder in src tests bench; do
  while IFS= read -r file; do
    [ "$file" = src/main.cpp ] && continue
    listed "${file#"$folder"/}" "$folder/CMakeLists.txt" || breach "$file is not listed in $folder/CMakeLists.txt"
  done < <(find "$folder" -name '*.cpp' | sort)
done
# A fuzz target's source is built by its name in the list of targets, any other by its file name.
fuzz_targets=" $(sed -nE 's/^[[:space:]]*set\(KORVALEN_FUZZ_TARGETS (.*)\)/\1/p' fuzz/CMakeLists.txt) "
while IFS= read -r file; do
  relative=${file#fuzz/}
  if [[ "$relative" == *_fuzz.cpp ]]; then
    [[ "$fuzz_targets" == *" ${relative%_fuzz.cpp} "* ]] ||
      breach "$file is not a target of KORVALEN_FUZZ_TARGETS in fuzz/CMakeLists.txt"
  else
    listed "$relative" fuzz/CMakeLists.txt || breach "$file is not listed in fuzz/CMakeLists.txt"
  fi
done < <(find fuzz -name '*.cpp' | sort)

[ "$failed" -eq 0 ] && echo "every include points down the layers, and every .cpp file is built"
exit "$failed"
