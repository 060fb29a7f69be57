#!/usr/bin/env bash
# Runs lintian on the package and its debug symbols as package.build left them in BUILD_DIR: any
# error or warning that the package does not override fails. Info tags are shown, overridden tags
# are listed with the reason the override gives.
# usage: test_lintian.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: test_lintian.sh BUILD_DIR}
version=$(sed -n 's/^Version: //p' "$build/dist/deb/control")
arch=$(dpkg --print-architecture)
debs=("$build/dorvel_${version}_$arch.deb" "$build/dorvel-dbgsym_${version}_$arch.deb")
for deb in "${debs[@]}"; do
    [ -f "$deb" ] || { echo "FAIL: $deb was not built" >&2; exit 1; }
done
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/setup.sh test installs it)" >&2; exit 1; }

lintian --fail-on error,warning --display-info --show-overrides --tag-display-limit 0 "${debs[@]}"
code=$?
[ "$code" = 0 ] && echo "lintian: no error or warning without an override"
exit "$code"
