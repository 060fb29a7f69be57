#!/usr/bin/env bash
# fuzz/run.sh's own decisions, on stand-ins for cmake, setarch and the fuzz build: a seeded pass has
# the same seeds whether or not the game was built first (without the archives it does not start),
# and it does not run at all when address-space randomisation cannot be turned off.
# usage: run_test.sh   (no fuzz build needed)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Stand-ins: cmake does nothing, the seed generator writes one seed, the target notes its arguments.
mkdir -p "$scratch/bin" "$scratch/build" "$scratch/game"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
touch "$scratch/build/build.ninja"
printf '#!/bin/sh\necho seed >"$1/seed-generated"\n' >"$scratch/build/fuzz_archive_seeds"
printf '#!/bin/sh\necho "$@" >>"%s/ran"\n' "$scratch" >"$scratch/build/fuzz_archive"
chmod +x "$scratch/bin/cmake" "$scratch/build/fuzz_archive_seeds" "$scratch/build/fuzz_archive"
export DORVEL_FUZZ_BUILD="$scratch/build" DORVEL_ARCHIVES="$scratch/game" TMPDIR="$scratch"

pass() { PATH="$scratch/bin:$PATH" "$root/fuzz/run.sh" fuzz_archive 10 -seed=7 >"$scratch/out" 2>&1; }

# 1. No archives built: the pass refuses to start, rather than fuzz from fewer seeds.
rm -f "$scratch/ran"
if pass; then fail "no archives: the pass ran"; fi
grep -q "Dorvel.stf is missing" "$scratch/out" || fail "no archives: said '$(cat "$scratch/out")'"
[ ! -e "$scratch/ran" ] || fail "no archives: the target ran"

# 2. With the archives, two passes hand the target the same seeds, the small archive among them.
printf 'main' >"$scratch/game/Dorvel.stf"
printf 'extras' >"$scratch/game/Extras.stf"
printf '#!/bin/sh\nshift 2; exec "$@"\n' >"$scratch/bin/setarch"
chmod +x "$scratch/bin/setarch"
seeds="$scratch/build/fuzz-seeded/fuzz_archive/seeds.txt"
pass || fail "seeded pass failed: $(cat "$scratch/out")"
first=$(cat "$seeds" 2>/dev/null)
pass || fail "second seeded pass failed: $(cat "$scratch/out")"
[ -n "$first" ] && [ "$first" = "$(cat "$seeds")" ] || fail "the seed list changed between passes"
case "$first" in *seed-Extras.stf*) ;; *) fail "Extras.stf is not among the seeds: '$first'" ;; esac

# 3. setarch -R refused (as in a container that forbids it): the pass does not run, unless the
#    system has randomisation off anyway.
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/setarch"
rm -f "$scratch/ran"
if [ "$(cat /proc/sys/kernel/randomize_va_space)" != 0 ]; then
    if pass; then fail "setarch refused: the pass ran anyway"; fi
    grep -q "randomisation" "$scratch/out" || fail "setarch refused: said '$(cat "$scratch/out")'"
    [ ! -e "$scratch/ran" ] || fail "setarch refused: the target ran"
else
    pass || fail "randomisation off: the pass failed: $(cat "$scratch/out")"
fi

[ "$failures" = 0 ] && echo "fuzz/run.sh: all checks passed"
exit $((failures > 0))
