#!/usr/bin/env bash
# Remakes the README's pictures with the real renderer:
#   docs/pictures/start.png   the start screen
#   docs/pictures/play.png    play: aiming at a giant in front of the town
#   docs/pictures/guns.png    the gun screen
#   docs/pictures/guides.png  level 1 of a first run: the stand marker and the first lesson
#   docs/pictures/landscape.png  the same in a 1280x720 window: the town on both sides
# Usage: scripts/screenshots.sh [OUTDIR]   (after `make build-release`)
# Without a display it starts an Xvfb of its own and stops it at the end.
# Each picture is the frame at a fixed game time of a scripted run
# (scripts/shots/*.txt), stepped at a fixed 1/60 s, so a remake shows the same
# moment on any machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${GIANTS_BIN:-build/release/app/giants}
out=${1:-docs/pictures}
if [ ! -x "$bin" ]; then
  echo "screenshots: $bin is missing; run make build-release first" >&2
  exit 1
fi
mkdir -p "$out"
data=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "screenshots: no display and no Xvfb (apt-get install xvfb)" >&2
    exit 1
  fi
  fifo="$data/display"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 2048x2048x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r number <"$fifo"
  export DISPLAY=":$number"
fi
export SDL_AUDIODRIVER=dummy

shot() { # NAME SECONDS SIZE [SCRIPT] [MORE OPTIONS...]
  local name=$1 at=$2 size=$3 script=${4:-}
  shift 4 2>/dev/null || shift $#
  local args=(--data-dir "$data/$name" --screenshot "$out/$name.png" --at "$at" --size "$size")
  if [ -n "$script" ]; then args+=(--script "$script"); fi
  args+=("$@")
  "$bin" "${args[@]}" 2>"$data/$name.log" || { cat "$data/$name.log" >&2; exit 1; }
  echo "screenshots: $out/$name.png"
}

shot start 3 540x960
# Play: the game's own player has picked up the gun at the first stand and
# aims at a giant in front of the town (the autoplay is replayable).
shot play 12 540x960 "" --autoplay --seed 1
shot guns 5 540x960 scripts/shots/guns.txt
shot guides 5 540x960 scripts/shots/start.txt
shot landscape 5 1280x720 scripts/shots/start.txt
