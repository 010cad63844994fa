#!/usr/bin/env bash
# Installs the Debian packages Mosswick needs to build, test and run, only those missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev libopenjp2-tools
  libgtest-dev libgmock-dev libbenchmark-dev time
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
