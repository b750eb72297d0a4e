#!/usr/bin/env bash
# The browser build's and the browser test's Debian packages (named in
# scripts/install-deps.sh, installed with `scripts/install-deps.sh web`), and
# the deb-src entry `apt-get source` needs for the libraries' sources, added
# once. Safe to run again: it only changes what is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."

SOURCES=/etc/apt/sources.list.d/giants-web-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  else
    echo "install-deps (web): apt has no source packages and this user cannot add them; as root add a deb-src entry for Debian's main archive (as $0 writes to $SOURCES)" >&2
    exit 1
  fi
  echo "install-deps (web): adding Debian's source packages to apt ($SOURCES)"
  "${SUDO[@]}" tee "$SOURCES" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get update -q
fi
bash scripts/install-deps.sh web
