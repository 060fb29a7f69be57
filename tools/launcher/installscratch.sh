# Shared start of the install tests, sourced by them: installs BUILD_DIR (their first argument) into a
# scratch prefix with a space in its path, removed on exit, and sets up `fail` and `failures`.
build=${1:?usage: $(basename "$0") BUILD_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/install root"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
