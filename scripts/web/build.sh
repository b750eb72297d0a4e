#!/usr/bin/env bash
# make web: the browser build in build/web (README, "Play in a phone's browser").
#   1. the web toolchain's Debian packages (scripts/web/install-deps.sh);
#   2. the release build's asset tools, which draw the pictures and make the sounds the page packs;
#   3. the libraries from Debian's source packages, once per build tree (scripts/web/build-deps.sh);
#   4. the game with emscripten (web/toolchain.cmake, web/Web.cmake).
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}
export JOBS
# Emscripten's JavaScript optimizer finds Debian's node modules (acorn) here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

bash scripts/web/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target giants_sounds giants_sprites
bash scripts/web/build-deps.sh build/web-build/deps
cmake -S . -B build/web-build/game -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/web/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGIANTS_WEB_PREFIX="$PWD/build/web-build/deps/prefix" \
    -DGIANTS_WEB_ASSETS="$PWD/build/release/assets" -DGIANTS_WEB_OUT="$PWD/build/web" >/dev/null
cmake --build build/web-build/game -j "$JOBS"
echo "web: the page is in build/web (serve it: giants-devserver --web-root build/web)"
