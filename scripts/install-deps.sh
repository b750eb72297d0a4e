#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need, and
# nothing else. Safe to run again: it only asks apt for what is missing.
#   scripts/install-deps.sh        the desktop build, its tests and the game
#   scripts/install-deps.sh web    the browser build and its test besides
#                                  (scripts/web/install-deps.sh runs it)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dev libimgui-dev
  fonts-wqy-microhei libglm-dev libbullet-dev librecast-dev
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev libcpp-httplib-dev
  libboost-dev libpq-dev postgresql
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libconcurrentqueue-dev
  xvfb xauth clang-format clang libclang-rt-14-dev
  xdg-utils
)
# The browser build (make web) and its test: emscripten with its clang and
# node, tclsh to make SQLite's single source file, dpkg-dev for `apt-get
# source`, and chromium for the test.
if [ "${1:-}" = web ]; then
  PACKAGES=(emscripten tcl dpkg-dev chromium)
fi

# scripts/balance.sh also reads the sims' lines and draws its curve; nothing
# else needs these, so only `install-deps.sh --balance` installs them.
if [ "${1:-}" = "--balance" ]; then
  PACKAGES+=(python3 gnuplot-nox)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "install-deps: these Debian packages are missing and this user cannot install them:" >&2
  echo "  ${missing[*]}" >&2
  echo "install-deps: run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
