#!/usr/bin/env bash
# Installs what the build, the tests and the program need, and only what is
# missing, so running it again costs nothing. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config zlib1g-dev libharfbuzz-dev
  clang libclang-rt-14-dev
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libgl-dev qt6-translations-l10n
  libgtest-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core fontconfig fonts-urw-base35
  qpdf poppler-utils
  pxlib1 pxlib-dev
  cups cups-client printer-driver-cups-pdf libcups2-dev
  python3 tidy chromium
  desktop-file-utils appstream dpkg-dev man-db xdg-utils
  python3-xlrd python3-xlwt python3-html5lib
  libxlsxwriter-dev python3-openpyxl python3-xlsxwriter
  libreoffice-calc-nogui
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
