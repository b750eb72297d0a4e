#!/bin/bash
# The README's promises, run: every command line of its sh blocks that starts
# with one of the game's executables runs and exits 0 (in a private data
# folder), and every relative link of the README and the pages under docs/
# names a file that exists.
#   check-docs.sh SOURCE_DIR BIN_DIR
set -u
src=$1 bin=$2
fail=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/xdg" HOME="$scratch/home" GIANTS_AUDIO=silent
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"

# Commands: lines inside ```sh blocks whose first word is a game executable.
mapfile -t commands < <(awk '/^```sh/{inblock=1; next} /^```/{inblock=0} inblock' "$src/README.md" |
  sed 's/[[:space:]]*#.*$//' | grep -E '^(giants|giants-sdk|giants-devserver)( |$)')
if [ "${#commands[@]}" -eq 0 ]; then
  echo "docs: the README shows no command of the game's executables" >&2
  exit 1
fi
for c in "${commands[@]}"; do
  if ! (cd "$scratch" && PATH="$bin:$PATH" timeout 120 bash -c "$c" >"$scratch/out" 2>&1); then
    echo "docs: README command failed: $c" >&2
    tail -5 "$scratch/out" >&2
    fail=1
  fi
done

# Links: [text](target) with a relative target, from the file's own folder.
for f in "$src/README.md" "$src"/docs/*.md "$src"/assets/game/README.md; do
  dir=$(dirname "$f")
  while IFS= read -r target; do
    target=${target%%#*}
    [ -z "$target" ] && continue
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    if [ ! -e "$dir/$target" ]; then
      echo "docs: ${f#$src/} links to $target, which does not exist" >&2
      fail=1
    fi
  done < <(sed '/^```/,/^```/d' "$f" | sed 's/`[^`]*`//g' | grep -oE '\]\([^)]+\)' | sed -E 's/^\]\((.*)\)$/\1/')
done
[ $fail -eq 0 ] && echo "docs: ${#commands[@]} README commands ran and every link holds"
exit $fail
