#!/usr/bin/env bash
# Installs the packages the build needs, when any is missing; does nothing when all are there.
# Run as root it calls apt-get itself, otherwise through sudo.
set -euo pipefail
needed=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || needed+=("$package")
done
[ ${#needed[@]} -eq 0 ] && exit 0
echo "Installing: ${needed[*]}"
sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    command="apt-get update && apt-get install ${needed[*]}"
    echo "Installing them needs root, and there is no sudo here: run $command as root" \
      "(from this account: su -c '$command'), then this script again" >&2
    exit 1
  fi
  sudo_if_needed=(sudo)
fi
"${sudo_if_needed[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq "${needed[@]}"
