#!/usr/bin/env bash
# Starts the game from the release build; without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/app/giants
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless, the game's own player plays for 60 game seconds"
  exec "$bin" --headless --autoplay --quit-after 60 "$@"
fi
exec "$bin" "$@"
