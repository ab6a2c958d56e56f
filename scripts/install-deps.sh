#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and benchmarks with.
# Installs only what is missing, and does nothing at all when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format lld
  # The sanitizer builds compile with Clang (an unoptimised build in well under half GCC's time).
  clang libclang-rt-14-dev
  # llvm-symbolizer, which the sanitizers name a report's frames with (their suppressions match
  # those names); clang brings it only as a recommendation.
  llvm-14
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev libpng-dev zlib1g-dev libssl-dev
  libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libxerces-c-dev angelscript-dev libangelscript-addon2.35.1
  libcpp-httplib-dev libeigen3-dev libantlr3c-dev antlr3
  libtinyxml2-dev libboost-dev libsamplerate0-dev libtag1-dev libutfcpp-dev
  librsvg2-dev libsndfile1-dev locales
  libosmesa6-dev libglu1-mesa-dev
  sox python3
  # The MP3 tests count frames against mpg123's own reading.
  mpg123
  # The dynamic loader's symbols: LeakSanitizer names its functions (a suppression in
  # tests/support/lsan.supp names one) only with them, so that a new machine reports as CI does.
  libc6-dbg
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests prove that stored numbers keep '.' under a comma-decimal locale: make sure one exists.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
