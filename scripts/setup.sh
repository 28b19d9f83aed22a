#!/usr/bin/env bash
# Installs every Debian package Vantorel needs to build, test and benchmark.
# Idempotent: packages already present are left alone. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang
  libncurses-dev
  regina-rexx libregina3-dev
  libfltk1.3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev libcrypt-dev libssh-dev
  lrzsz ckermit tmux socat vttest minicom ansilove
  inetutils-telnetd vim-tiny less procps htop
  openssh-server openssh-client
  xvfb xauth imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
