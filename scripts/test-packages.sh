#!/usr/bin/env bash
# Runs the build, install and package commands of the README's "Building and installing"
# table as written (an install into a DESTDIR, the Debian package unpacked, and installed and
# removed again when run as root with no korvalen package installed) and checks what each
# leaves: the files in their places, the installed example merging as it stands, the README's
# test of a merged run, the Windows zip's layout and its CR LF texts, and the hints of the
# package builds when a tool is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-build-tools.sh cmake g++ make dpkg-dev file g++-mingw-w64-x86-64 groff-base unzip
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Runs a command of the README as it stands there, in backquotes; or, when a second command
# is given, that one in its place (the first with the options that keep apt-get from asking).
readme_command() {
  grep -qF -- "\`$1\`" README.md || { fail "the README no longer shows \`$1\`"; return; }
  echo "== ${2:-$1}"
  bash -c "${2:-$1}" || fail "\`${2:-$1}\` ended with status $?"
}

version=$(sed -n 's/^set(KORVALEN_VERSION \(.*\))$/\1/p' cmake/version.cmake)
level=$(sed -n 's/^set(KORVALEN_LEVEL \(.*\))$/\1/p' cmake/version.cmake)
example_files=(korvalen.inp input_01.dat input_02.dat input_03.dat)
# The README's one-line test of a merged run.
merged_test=$(sed -n 's/^    \(korvalen && tail .*\)$/\1/p' README.md)
[ -n "$merged_test" ] || fail "the README shows no test of a merged run"

# An installed tree: the program answers with its version, the manual page and the example
# are in place, and the example, copied as it is, merges (the README's test says so) while
# two rejected runs of it do not pass that test.
check_tree() {  # what, the directory that holds bin/ and share/
  local what=$1 tree=$2 run=$scratch/run-$1
  [ "$("$tree/bin/korvalen" --version)" = "korvalen $version (level $level)" ] ||
    fail "$what: korvalen --version does not print korvalen $version (level $level)"
  [ -f "$tree/share/man/man1/korvalen.1.gz" ] || fail "$what: no share/man/man1/korvalen.1.gz"
  mkdir -p "$run/merged" "$run/duplicates" "$run/mismatch"
  for file in "${example_files[@]}"; do
    [ -f "$tree/share/doc/korvalen/examples/$file" ] || fail "$what: no share/doc/korvalen/examples/$file"
    cp "$tree/share/doc/korvalen/examples/$file" "$run/merged/"
  done
  cp "$run/merged/"* "$run/duplicates/"
  sed -i 's/input_02\.dat/input_01.dat/' "$run/duplicates/korvalen.inp"
  cp "$run/merged/"* "$run/mismatch/"
  sed -i '10s/^ 2013 365 0 0 2013 365 1 0 / 2013 365 0 0 2013 365 1 9 /' "$run/mismatch/input_02.dat"
  for case in merged:0 duplicates:1 mismatch:1; do
    local status=0
    (cd "$run/${case%:*}" && PATH="$tree/bin:$PATH" bash -c "$merged_test") || status=$?
    [ "$status" = "${case#*:}" ] ||
      fail "$what: the README's test of a merged run gives $status for the ${case%:*} example run"
  done
  cmp -s "$run/merged/merged.dat" "$scratch/merged.dat" ||
    fail "$what: the installed example merges otherwise than the bundled one"
}

cp examples/korvalen.inp examples/input_*.dat "$scratch/"

readme_command 'cmake --preset program && cmake --build --preset program'
(cd "$scratch" && "$OLDPWD/build-program/korvalen") || fail "the bundled example does not merge"

stage=$scratch/stage
[ ! -e stage ] || { echo "stage/ is in the way of the README's install into a DESTDIR"; exit 1; }
readme_command "DESTDIR=\"\$PWD/stage\" cmake --install build-program --prefix /usr/local"
mv stage "$stage"
check_tree destdir "$stage/usr/local"

rm -f build-program/korvalen_*.deb
readme_command 'cmake --build build-program --target package'
deb=build-program/korvalen_${version}_$(dpkg --print-architecture).deb
if [ -f "$deb" ]; then
  dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "$deb: no dependency on libc6"
  dpkg-deb -x "$deb" "$scratch/deb"
  check_tree deb "$scratch/deb/usr"
  if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' korvalen 2>/dev/null | grep -q "ok installed"; then
    readme_command "apt-get install ./$deb" "apt-get install -o DPkg::Lock::Timeout=120 -y -qq ./$deb"
    [ "$(/usr/bin/korvalen --version)" = "korvalen $version (level $level)" ] ||
      fail "the installed package's korvalen does not print its version"
    readme_command 'apt-get remove korvalen' 'apt-get remove -o DPkg::Lock::Timeout=120 -y -qq korvalen'
  else
    echo "(the package is not installed system-wide: not root, or a korvalen package is installed)"
  fi
else
  fail "no $deb"
fi
# Without a program on PATH, the script run before packing finds neither tool.
hint=$(env PATH=/nonexistent "$(command -v cmake)" -P cmake/debian_package_tools.cmake 2>&1 || true)
[[ "$(echo $hint)" == *"apt-get install file dpkg-dev"* ]] ||
  fail "the Debian package build does not name the packages of its missing tools: $hint"

zip=build-mingw/korvalen-$version-win64.zip
rm -f "$zip"
readme_command 'cmake --preset mingw && cmake --build --preset mingw --target package'
top=korvalen-$version-win64
for file in bin/korvalen.exe share/man/man1/korvalen.1 share/doc/korvalen/korvalen.txt \
    "${example_files[@]/#/share/doc/korvalen/examples/}"; do
  unzip -l "$zip" "$top/$file" >/dev/null 2>&1 || fail "$zip holds no $top/$file"
done
for file in share/doc/korvalen/korvalen.txt share/doc/korvalen/examples/korvalen.inp; do
  lines=$(unzip -p "$zip" "$top/$file" | wc -l)
  [ "$lines" -gt 5 ] && [ "$(unzip -p "$zip" "$top/$file" | grep -c $'\r$')" = "$lines" ] ||
    fail "$zip: $top/$file does not end every one of its $lines lines with CR LF"
done
hint=$(cmake -DGROFF=KORVALEN_GROFF-NOTFOUND -DMANUAL=man/korvalen.1 -DOUTPUT="$scratch/korvalen.txt" \
  -P cmake/manual_text.cmake 2>&1 || true)
[[ "$(echo $hint)" == *"apt-get install groff-base"* ]] ||
  fail "the Windows package build does not name groff-base when groff is missing: $hint"

[ "$failed" -eq 0 ] || { echo "the README's build, install and package commands do not all work"; exit 1; }
echo "the README's build, install and package commands work and leave what it says"
