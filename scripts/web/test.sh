#!/usr/bin/env bash
# make web-test (the last part of make test): the browser build in headless
# Chromium against giants-devserver (tests/web/browser-test.js). Builds the
# page (make web) and the desktop programs it needs, installs the test's
# driver from npm into the build tree once, makes the desktop renderer's
# picture of the compared moment (under an Xvfb of its own), starts the
# server with --web-root on a free port, and runs the cases. Exit code 0 only
# when every case passed; where the browser build's Debian packages or the
# driver cannot be installed, one line says the test was skipped and why.
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}
export JOBS
OUT=build/web-test
SHOT_AT=${SHOT_AT:-5}
mkdir -p "$OUT"

if ! bash scripts/web/install-deps.sh >"$OUT/install-deps.log" 2>&1; then
  echo "web-test: skipped: the browser build's Debian packages cannot be installed here: $(tail -1 "$OUT/install-deps.log")"
  exit 0
fi
bash scripts/web/build.sh
cmake --build --preset release -j "$JOBS" --target giants giants-devserver

if ! command -v chromium >/dev/null 2>&1; then
  echo "web-test: skipped: the chromium package is not installed (scripts/install-deps.sh web installs it)"
  exit 0
fi
if [ ! -d "$OUT/node_modules/puppeteer-core" ]; then
  cp tests/web/package.json "$OUT/"
  (cd "$OUT" && npm install --no-audit --no-fund --loglevel=error >/dev/null) || {
    echo "web-test: skipped: puppeteer-core could not be installed from npm"
    exit 0
  }
fi

# The desktop's picture of the moment the browser draws too.
rm -rf "$OUT/desktop-data"
xvfb-run -a -s "-screen 0 1024x1024x24" build/release/app/giants --data-dir "$OUT/desktop-data" --seed 1 \
  --script web/scripts/shot.txt --screenshot "$OUT/desktop-shot.png" --at "$SHOT_AT" --size 540x960 \
  >"$OUT/desktop-shot.log" 2>&1

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
rm -rf "$OUT/server-data"
build/release/app/giants-devserver --data-dir "$OUT/server-data" --bundle-dir assets/resources \
  --port "$PORT" --web-root build/web >"$OUT/server.log" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "the page" "$OUT/server.log" 2>/dev/null && break
  sleep 0.1
done

NODE_PATH="$PWD/$OUT/node_modules" node tests/web/browser-test.js --url "http://127.0.0.1:$PORT/" \
  --server-log "$OUT/server.log" --desktop-shot "$OUT/desktop-shot.png" --shot-at "$SHOT_AT" --out "$OUT" \
  --bench "$OUT/bench.json"
