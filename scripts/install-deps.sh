#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  mold  # links the many test programs in a fraction of the default linker's time
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  gpsd gpsd-clients xvfb xauth iproute2 util-linux
  libxtst-dev  # the window tests click and press keys through the X server's test extension
  libssl-dev  # the fake backend's TLS certificates
  # a Secret Service of the tests' own: private bus, keyring, command-line client
  dbus dbus-daemon gnome-keyring libsecret-tools
  nodejs  # runs the page's script tests
  minisign openssl  # sign test releases, make the test service's TLS certificate
  locales  # the locale sources the build compiles a decimal-comma test locale from
  # libraries
  libsqlite3-dev nlohmann-json3-dev libwebkit2gtk-4.1-dev libgtk-3-dev
  libbrotli-dev libcurl4-openssl-dev libsecret-1-dev libsodium-dev libarchive-dev
  libicu-dev  # full Unicode lower-casing
  xdg-utils  # xdg-open: links open in the user's browser
  # letters of the page's languages that DejaVu lacks: Thai, and Chinese in
  # its Simplified and Traditional forms (fontconfig picks by the page's lang)
  fonts-thai-tlwg fonts-noto-cjk
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${packages[@]}"
