#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing;
# further package names given as arguments are installed as well.
set -euo pipefail
pkgs=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libfreetype-dev libcairo2-dev libpango1.0-dev
      fonts-dejavu-core python3 python3-numpy python3-scipy python3-pil python3-mido libsndfile1-dev sox libcli11-dev ccache
      tesseract-ocr tesseract-ocr-eng "$@")
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
