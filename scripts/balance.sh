#!/usr/bin/env bash
# The game's balance, played: the good autoplay (it shops between levels and
# keeps out of the giants' way) and the novice autoplay (nearest stand, holds
# fire, never shops or dodges) play `giants sim` for seeds 1 to 5, and the
# curve of the first 50 displayed levels is drawn:
#   docs/pictures/balance.png   share of seeds that won each displayed level at
#                               the first try, and the median game seconds
#                               spent on it (every try counted)
# and checked (exit 1 when a goal is missed):
#   - the good autoplay wins at least 90% of the 50 levels at the first try,
#     for every seed, and never loses one level more than 3 times in a row;
#   - the median seconds never change by more than 1.5x from one displayed
#     level to the next;
#   - the novice wins level 1 for every seed, and loses some later level.
#
# Usage: scripts/balance.sh [OUTPUT.png]     (after `make build-release`)
#   GIANTS_BIN       the game (default build/release/app/giants)
#   BALANCE_LEVELS   displayed levels judged (default 50)
#   BALANCE_TRIES    tries the good autoplay gets for them (default 80)
#   NOVICE_TRIES     tries the novice gets (default 20)
#   BALANCE_JOBS     sims run side by side (default 5)
# Needs python3 and gnuplot (bash scripts/install-deps.sh --balance).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${GIANTS_BIN:-build/release/app/giants}
out=${1:-docs/pictures/balance.png}
levels=${BALANCE_LEVELS:-50}
tries=${BALANCE_TRIES:-80}
novice_tries=${NOVICE_TRIES:-20}
jobs=${BALANCE_JOBS:-5}
seeds=(1 2 3 4 5)

if [ ! -x "$bin" ]; then
  echo "balance: $bin is missing; run make build-release first" >&2
  exit 1
fi
for tool in python3 gnuplot; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "balance: $tool is missing (bash scripts/install-deps.sh --balance)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One sim per seed and way of play, a few side by side.
run() { # WAY SEED TRIES [OPTIONS...]
  local way=$1 seed=$2 n=$3
  shift 3
  "$bin" sim --levels "$n" --autoplay "$@" --seed "$seed" --json >"$work/$way-$seed.jsonl" 2>"$work/$way-$seed.log" ||
    { echo "balance: the $way sim of seed $seed failed:" >&2; cat "$work/$way-$seed.log" >&2; return 1; }
}
pids=()
for seed in "${seeds[@]}"; do
  for way in good novice; do
    if [ "$way" = good ]; then run good "$seed" "$tries" & else run novice "$seed" "$novice_tries" --novice & fi
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  done
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || exit 1

# The numbers: per displayed level, per seed, then the medians and the checks.
python3 - "$work" "$levels" "${seeds[@]}" <<'PY'
import json, statistics, sys

work, levels, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def tries(way, seed):
    """Displayed level -> its tries as (result, seconds), in play order."""
    by_level = {}
    with open('%s/%s-%s.jsonl' % (work, way, seed)) as f:
        for line in f:
            j = json.loads(line)
            if 'result' in j:
                by_level.setdefault(j['displayedLevel'], []).append((j['result'], j['seconds']))
    return by_level

ok = True
def fail(text):
    global ok
    ok = False
    print('balance: MISSED: ' + text)

rows = {}
print('way     seed  first-try wins  won/tries  longest run of losses  reached')
for way in ('good', 'novice'):
    for seed in seeds:
        t = tries(way, seed)
        judged = [d for d in range(1, levels + 1) if d in t]
        firsts = sum(1 for d in judged if t[d][0][0] == 'victory')
        won = sum(1 for d in judged for r in t[d] if r[0] == 'victory')
        played = sum(len(t[d]) for d in judged)
        streak = longest = 0
        for d in judged:
            for r, _ in t[d]:
                streak = streak + 1 if r != 'victory' else 0
                longest = max(longest, streak)
        print('%-7s %4s  %6d / %-6d  %4d/%-4d  %21d  %7d' % (way, seed, firsts, len(judged), won, played, longest, max(t)))
        rows[(way, seed)] = t
        if way == 'good':
            if len(judged) < levels or any(t[d][-1][0] != 'victory' for d in judged):
                fail('good autoplay, seed %s: did not get through %d levels in its tries' % (seed, levels))
            if firsts < 0.9 * levels:
                fail('good autoplay, seed %s: %d of %d levels won at the first try (90%% wanted)' % (seed, firsts, levels))
            if longest > 3:
                fail('good autoplay, seed %s: lost one level %d times in a row' % (seed, longest))
            if any(r[0] == 'timeout' for d in judged for r in t[d]):
                fail('good autoplay, seed %s: a level never ended' % seed)
        else:
            if 1 not in t or t[1][0][0] != 'victory':
                fail('novice, seed %s: level 1 not won at the first try' % seed)
            if all(r[0] == 'victory' for d in t if d > 1 for r in t[d]):
                fail('novice, seed %s: won every later level it played' % seed)

def per_level(way, d):
    """(share of seeds that won d at the first try, median seconds on d, min, max) or None."""
    firsts, secs = [], []
    for seed in seeds:
        t = rows[(way, seed)]
        if d not in t:
            continue
        firsts.append(1.0 if t[d][0][0] == 'victory' else 0.0)
        secs.append(sum(s for _, s in t[d]))
    if not secs:
        return None
    return sum(firsts) / len(firsts), statistics.median(secs), min(secs), max(secs)

jumps = []
with open('%s/curve.dat' % work, 'w') as f:
    f.write('# level good-first-try good-median good-min good-max novice-first-try novice-median\n')
    last = None
    for d in range(1, levels + 1):
        g = per_level('good', d)
        n = per_level('novice', d)
        if g is None:
            continue
        f.write('%d %.3f %.2f %.2f %.2f %s %s\n' % (d, g[0], g[1], g[2], g[3],
                                                     '%.3f' % n[0] if n else 'NaN', '%.2f' % n[1] if n else 'NaN'))
        if last is not None:
            jumps.append((max(g[1] / last[1], last[1] / g[1]), d))
        last = g
worst = max(jumps) if jumps else (1.0, 1)
print('median seconds per displayed level: largest change %.2fx (levels %d to %d)' % (worst[0], worst[1] - 1, worst[1]))
if worst[0] > 1.5:
    fail('the median seconds change by %.2fx from level %d to %d' % (worst[0], worst[1] - 1, worst[1]))
open('%s/ok' % work, 'w').write('1' if ok else '0')
PY

mkdir -p "$(dirname "$out")"
gnuplot <<GP
set terminal pngcairo size 1100,760 font "sans,11"
set output "$out"
set multiplot layout 2,1 title "giants: the first $levels displayed levels, seeds 1 to 5"
set key inside left bottom
set lmargin 10
set rmargin 4
set grid ytics
set xrange [0.5:$levels + 0.5]
set ylabel "seeds that won at the first try (%)"
set yrange [0:108]
set ytics 0,20,100
plot "$work/curve.dat" using 1:(100*\$2) with linespoints pt 7 ps 0.7 lw 2 lc rgb "#2a7ab0" title "good player", \
     "$work/curve.dat" using 1:(100*\$6) with linespoints pt 5 ps 0.6 lw 1.5 lc rgb "#d0603a" title "novice", \
     90 with lines dt 2 lc rgb "#888888" title "90 %"
set ytics auto
set yrange [0:*]
set ylabel "game seconds on the level"
set xlabel "displayed level"
set key inside right top
plot "$work/curve.dat" using 1:4:5 with filledcurves lc rgb "#cfe3f1" title "good: fastest to slowest seed", \
     "$work/curve.dat" using 1:3 with linespoints pt 7 ps 0.7 lw 2 lc rgb "#2a7ab0" title "good: median", \
     "$work/curve.dat" using 1:7 with linespoints pt 5 ps 0.6 lw 1.5 lc rgb "#d0603a" title "novice: median"
unset multiplot
GP
echo "balance: $out"
[ "$(cat "$work/ok")" = 1 ] || exit 1
echo "balance: every goal met"
