#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed number of executions, from a freshly generated seed corpus.
# usage: fuzz/run.sh [TARGET] [RUNS] [extra libFuzzer options...]
#   TARGET  fuzz_archive (default) or fuzz_stuffs
#   RUNS    number of executions (default 100000); -1 runs until stopped
# The fuzz build lives in $DORVEL_FUZZ_BUILD (default: build-fuzz next to this folder); it is
# configured and built here when missing. Inputs that crash are kept in that folder's fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-fuzz_archive}
runs=${2:-100000}
shift $(( $# > 2 ? 2 : $# ))
build=${DORVEL_FUZZ_BUILD:-$root/build-fuzz}

case "$target" in
  fuzz_archive|fuzz_stuffs) seeds=fuzz_archive_seeds ;;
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
"$build/$seeds" "$corpus"

# Leak checking stays on; the target keeps no state between inputs.
exec "$build/$target" -runs="$runs" -max_len=65536 -rss_limit_mb=2048 -artifact_prefix="$artifacts" \
  -print_final_stats=1 "$@" "$corpus"
