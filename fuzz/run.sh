#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed number of executions, from a freshly generated seed corpus.
# usage: fuzz/run.sh [TARGET] [RUNS] [extra libFuzzer options...]
#   TARGET  fuzz_archive (default), fuzz_stuffs, fuzz_picture, fuzz_wave or fuzz_replay
#   RUNS    number of executions (default 100000); -1 runs until stopped
# The fuzz build lives in $DORVEL_FUZZ_BUILD (default: build-fuzz next to this folder); it is
# configured and built here when missing. Inputs that crash are kept in that folder's fuzz-artifacts/.
# The seeds include the members of the game's real archives, taken from $DORVEL_ARCHIVES (default:
# build/game next to this folder), and every input kept in fuzz/regressions/TARGET/. The archives are
# part of every pass: without them the pass stops before it starts, so that no pass fuzzes from
# fewer seeds because the game happened not to be built yet.
# Without a -seed option libFuzzer picks a random seed and the corpus grows from run to run. With
# -seed=N (N > 0) the pass is repeatable: it starts from the seeds alone, handed over in a fixed order,
# and nothing it finds is kept for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-fuzz_archive}
runs=${2:-100000}
shift $(( $# > 2 ? 2 : $# ))
build=${DORVEL_FUZZ_BUILD:-$root/build-fuzz}

archives=${DORVEL_ARCHIVES:-$root/build/game}
real=()
for f in "$archives/Dorvel.stf" "$archives/Extras.stf"; do
  if [ ! -f "$f" ]; then
    echo "fuzz/run.sh: $f is missing: the game's archives are seeds of every pass" \
         "(build them with: cmake --build build --target game, or point DORVEL_ARCHIVES at them)" >&2
    exit 1
  fi
  real+=("$f")
done

# Each target: its seed generator, the arguments after the corpus folder, and the largest input.
case "$target" in
  fuzz_archive|fuzz_stuffs) seeds=fuzz_archive_seeds; seedargs=(); maxlen=65536 ;;
  fuzz_picture) seeds=fuzz_loader_seeds; seedargs=(picture "${real[@]}"); maxlen=400000 ;;
  fuzz_wave) seeds=fuzz_loader_seeds; seedargs=(wave "${real[@]}"); maxlen=65536 ;;
  fuzz_replay) seeds=fuzz_replay_seeds; seedargs=(); maxlen=65536 ;;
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

seeded=0
for opt in "$@"; do
  case "$opt" in
    -seed=0) ;;
    -seed=*) seeded=1 ;;
  esac
done

# Inputs that once crashed a target join its seeds (by absolute path: the targets change directory).
regressions=()
for f in "$root/fuzz/regressions/$target"/*; do
  [ -f "$f" ] && regressions+=("$f")
done

artifacts="$build/fuzz-artifacts/$target/"
mkdir -p "$artifacts"
if [ "$seeded" = 1 ]; then
  # A fresh, empty corpus folder, and the seeds as a list sorted by name: libFuzzer would otherwise
  # take them in directory order and start from whatever earlier runs left behind.
  corpus="$build/fuzz-seeded/$target/corpus"
  seeddir="$build/fuzz-seeded/$target/seeds"
  rm -rf "$build/fuzz-seeded/$target"
  mkdir -p "$corpus" "$seeddir"
else
  corpus="$build/fuzz-corpus/$target"
  seeddir=$corpus
  mkdir -p "$corpus"
fi
"$build/$seeds" "$seeddir" "${seedargs[@]}" >/dev/null
if [ "$target" = fuzz_archive ]; then
  # The small real archive whole (inputs are cut at the largest length, so the big one is left out).
  cp "$archives/Extras.stf" "$seeddir/seed-Extras.stf"
fi
if [ "${#regressions[@]}" -gt 0 ]; then
  cp "${regressions[@]}" "$seeddir/"
fi

order=()
fixed=()
if [ "$seeded" = 1 ]; then
  list="$build/fuzz-seeded/$target/seeds.txt"
  (cd "$seeddir" && LC_ALL=C ls -1 | sed "s|^|$seeddir/|" | paste -sd, -) > "$list"
  # No reloading of the corpus folder on a timer either: only this run writes to it.
  order=(-seed_inputs=@"$list" -reload=0)
  # Addresses end up in the comparison values libFuzzer learns from: without address-space
  # randomisation they, too, are the same on every run. A pass that cannot have that would differ
  # from run to run, so it does not run (unless the system has randomisation off anyway).
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
  elif [ "$(cat /proc/sys/kernel/randomize_va_space 2>/dev/null)" != 0 ]; then
    echo "fuzz/run.sh: cannot turn off address-space randomisation (setarch -R fails here)," \
         "so a seeded pass would not repeat; not fuzzing" >&2
    exit 1
  fi
fi

common=(-max_len="$maxlen" -rss_limit_mb=2048 -artifact_prefix="$artifacts")
if [ "$seeded" = 0 ]; then
  # Leak checking stays on; the target keeps no state between inputs.
  exec "$build/$target" -runs="$runs" "${common[@]}" -print_final_stats=1 "$@" "$corpus"
fi

# A seeded pass fuzzes without leak checks, then replays every seed and every input it found with them.
# libFuzzer checks an input for leaks only when it happened to count more allocations than frees
# while it ran, and that check runs the input again: the extra runs would shift the pass by chance.
"${fixed[@]}" "$build/$target" -runs="$runs" "${common[@]}" -print_final_stats=1 -detect_leaks=0 \
  "${order[@]}" "$@" "$corpus"
echo "fuzz/run.sh: replaying $(ls "$seeddir" | wc -l) seeds and $(ls "$corpus" | wc -l) found inputs with leak checks"
exec "${fixed[@]}" "$build/$target" -runs=0 "${common[@]}" -detect_leaks=1 "$@" "$corpus" "$seeddir"
