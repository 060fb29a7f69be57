#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed number of executions, from a freshly generated seed corpus.
# usage: fuzz/run.sh [TARGET] [RUNS] [extra libFuzzer options...]
#   TARGET  fuzz_archive (default), fuzz_stuffs, fuzz_picture or fuzz_wave
#   RUNS    number of executions (default 100000); -1 runs until stopped
# The fuzz build lives in $DORVEL_FUZZ_BUILD (default: build-fuzz next to this folder); it is
# configured and built here when missing. Inputs that crash are kept in that folder's fuzz-artifacts/.
# The seeds include the members of the game's real archives, taken from $DORVEL_ARCHIVES (default:
# build/game next to this folder) when they have been built there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-fuzz_archive}
runs=${2:-100000}
shift $(( $# > 2 ? 2 : $# ))
build=${DORVEL_FUZZ_BUILD:-$root/build-fuzz}

archives=${DORVEL_ARCHIVES:-$root/build/game}
real=()
for f in "$archives/Dorvel.stf" "$archives/Extras.stf"; do
  [ -f "$f" ] && real+=("$f")
done

# Each target: its seed generator, the arguments after the corpus folder, and the largest input.
case "$target" in
  fuzz_archive|fuzz_stuffs) seeds=fuzz_archive_seeds; seedargs=(); maxlen=65536 ;;
  fuzz_picture) seeds=fuzz_loader_seeds; seedargs=(picture "${real[@]}"); maxlen=400000 ;;
  fuzz_wave) seeds=fuzz_loader_seeds; seedargs=(wave "${real[@]}"); maxlen=65536 ;;
  *) echo "fuzz/run.sh: unknown target '$target'" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DDORVEL_FUZZ=ON -DDORVEL_TESTS=OFF -DDORVEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "$target" "$seeds" -j2 >/dev/null

# The targets write a few small files per input into a scratch directory under $TMPDIR; on a disk
# file system rewriting a file waits for the disk, so memory-backed /dev/shm is preferred (~10x faster).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

corpus="$build/fuzz-corpus/$target"
artifacts="$build/fuzz-artifacts/$target/"
mkdir -p "$corpus" "$artifacts"
"$build/$seeds" "$corpus" "${seedargs[@]}" >/dev/null
if [ "$target" = fuzz_archive ] && [ -f "$archives/Extras.stf" ]; then
  # The small real archive whole (inputs are cut at the largest length, so the big one is left out).
  cp "$archives/Extras.stf" "$corpus/seed-Extras.stf"
fi

# Leak checking stays on; the target keeps no state between inputs.
exec "$build/$target" -runs="$runs" -max_len="$maxlen" -rss_limit_mb=2048 -artifact_prefix="$artifacts" \
  -print_final_stats=1 "$@" "$corpus"
