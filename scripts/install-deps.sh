#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and play.
# Does nothing when they are all present already.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libjpeg62-turbo
  libcurl4-openssl-dev libsqlite3-dev libsodium-dev
  libpq-dev postgresql
  haproxy nginx-light
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  libpng-dev libicu-dev
  libboost-dev
  libhowardhinnant-date-dev tzdata
  rapidjson-dev nlohmann-json3-dev libsimdjson-dev
  fontconfig fonts-dejavu-core fonts-comfortaa
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
