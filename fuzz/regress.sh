#!/usr/bin/env bash
# Replays every input kept in fuzz/regressions/TARGET/ through the sanitized libFuzzer target once:
# each of them once crashed that target, so each must now run clean.
# usage: fuzz/regress.sh TARGET   (the fuzz build is $DORVEL_FUZZ_BUILD, default build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz/regress.sh TARGET}
build=${DORVEL_FUZZ_BUILD:-$root/build-fuzz}
exe="$build/$target"
[ -x "$exe" ] || { echo "fuzz/regress.sh: no fuzz target at $exe" >&2; exit 2; }

inputs=()
for f in "$root/fuzz/regressions/$target"/*; do
  [ -f "$f" ] && inputs+=("$f")
done
[ ${#inputs[@]} -gt 0 ] || { echo "fuzz/regress.sh: no inputs kept for $target" >&2; exit 2; }

if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Given files instead of a folder, libFuzzer runs each of them once and fails on the first crash.
# The paths are absolute, since the targets work in a scratch folder of their own.
exec "$exe" -rss_limit_mb=2048 "${inputs[@]}"
