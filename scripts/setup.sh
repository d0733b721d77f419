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
  libxlsxwriter-dev python3-openpyxl python3-xlsxwriter libhpdf-dev
  libreoffice-calc-nogui
  locales
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# The users' locales: the tests run the outputs under each, and a locale the
# machine lacks would silently become C and hide every regional fault.
locales=(pt_BR.UTF-8 es_ES.UTF-8 fr_FR.UTF-8 en_US.UTF-8)
missing_locales=()
have_locales="$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
for name in "${locales[@]}"; do
  wanted="$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
  if ! printf '%s\n' "$have_locales" | grep -qxF "$wanted"; then
    missing_locales+=("$name")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: missing and neither root nor sudo is available: ${missing[*]} ${missing_locales[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ${#missing_locales[@]} -gt 0 ]; then
  echo "setup: generating the locales ${missing_locales[*]}"
  for name in "${missing_locales[@]}"; do
    # Kept in locale.gen too, so that a later locale-gen of the system keeps them.
    if ! grep -qE "^${name//./\\.} UTF-8" /etc/locale.gen 2>/dev/null; then
      printf '%s UTF-8\n' "$name" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo[@]}" locale-gen >/dev/null
fi
