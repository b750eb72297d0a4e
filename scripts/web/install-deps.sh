#!/usr/bin/env bash
# The browser build's and the browser test's Debian packages, apart from the
# desktop's (scripts/install-deps.sh) so that a desktop install stays quick:
# emscripten (its clang and node), the host tools that make SQLite's single
# source file (tclsh), dpkg-dev for `apt-get source`, and chromium for the
# test. Also adds the deb-src entry `apt-get source` needs, once.
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

PACKAGES=(emscripten tcl dpkg-dev chromium)
SOURCES=/etc/apt/sources.list.d/giants-web-src.sources

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
need_src=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_src=1
fi
if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "install-deps (web): this user cannot install packages; as root run:" >&2
  [ $need_src -eq 1 ] && echo "  add a deb-src entry for Debian's main archive (see $0)" >&2
  [ ${#missing[@]} -gt 0 ] && echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

if [ $need_src -eq 1 ]; then
  echo "install-deps (web): adding Debian's source packages to apt ($SOURCES)"
  "${SUDO[@]}" tee "$SOURCES" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps (web): installing ${missing[*]}"
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
