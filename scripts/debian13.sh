#!/usr/bin/env bash
# The Debian 13 check: the README's set-up and the native tests in a Debian 13 (trixie) root.
#
# Usage (as root): scripts/debian13.sh [--build DIR] [--recording FILE] [-- CTEST-ARGUMENTS...]
#
# Makes a minimal Debian 13 root with debootstrap from Debian's archive, once per machine, under
# ~/.cache/dorvel/debian13/ (the root, the packages it downloaded and its compiler cache), and makes
# it again when it is missing or broken or when scripts/setup.sh changed (from the unpacked minimal
# root, so the set-up always starts from a fresh Debian 13). Inside it, with this source tree mounted
# read-only at /src and DIR (build/debian13 unless told) as its build folder, it runs the README's
# two commands: `./test.sh` (native only: no browser, no fuzzers; CTEST-ARGUMENTS are passed on) and
# `./run.sh --version`. With --recording it also records the autopilot's three-level run on the
# Debian 13 build into FILE, for the host's build to play.
#
# Everything runs in a mount and process namespace of its own: the mounts (proc, sys, dev, /tmp, the
# source, the build folder and the caches) go when the check ends, however it ends, and so does any
# process left running in the root. Exit code: the tests' (0 when all passed), 77 when not root.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build/debian13
recording=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --recording) recording=$2; shift 2 ;;
    --inside) shift; break ;;
    --) shift; break ;;
    *) echo "usage: $0 [--build DIR] [--recording FILE] [-- CTEST-ARGUMENTS...]" >&2; exit 2 ;;
  esac
done

cache=${DORVEL_CACHE:-$HOME/.cache/dorvel}/debian13
chroot=$cache/root
mirror=http://deb.debian.org/debian

# ---- inside the namespace: mount, run, and unmount on the way out ----------------------------
if [ "${DORVEL_DEBIAN13_INSIDE:-}" = 1 ]; then
  mounted=()
  unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -l "${mounted[$i]}" 2>/dev/null || true
    done
  }
  trap unmount EXIT
  trap 'exit 130' INT TERM
  mountat() {  # mountat TARGET mount-arguments...
    local target=$1
    shift
    mount "$@" "$target"
    mounted+=("$target")
  }
  mountat "$chroot/proc" -t proc proc
  mountat "$chroot/sys" -t sysfs sysfs
  mountat "$chroot/dev" --rbind /dev
  mountat "$chroot/tmp" -t tmpfs -o mode=1777 tmp
  mkdir -p "$chroot/src" "$cache/ccache" "$cache/debs" "$build"
  mountat "$chroot/src" --bind "$src"
  mount -o remount,bind,ro "$chroot/src"
  mountat "$chroot/src/build" --bind "$build"
  mountat "$chroot/var/cache/apt/archives" --bind "$cache/debs"
  mkdir -p "$chroot/var/cache/ccache"
  mountat "$chroot/var/cache/ccache" --bind "$cache/ccache"

  # The package's dates are the last commit's; the root has no git of its own to read them.
  epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}
  inroot() {
    chroot "$chroot" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive DORVEL_NATIVE_ONLY=1 ${epoch:+SOURCE_DATE_EPOCH=$epoch} \
      CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR=/src CCACHE_MAXSIZE=2G \
      CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  }
  # The compiler cache is this check's own addition, before the set-up configures the build.
  if ! inroot dpkg-query -W -f='${Status}' ccache 2>/dev/null | grep -q 'install ok installed'; then
    inroot apt-get update -q
    inroot apt-get install -y -q --no-install-recommends ccache
  fi
  status=0
  inroot bash -c 'cd /src && ./test.sh "$@"' test "$@" || status=$?
  # The other command of the README, on the build the tests left: it starts the game, which prints its version.
  if ! version=$(inroot bash -c 'cd /src && ./run.sh --version' 2>&1) || ! grep -q '^dorvel ' <<<"$version"; then
    echo "debian13: ./run.sh --version did not start the game: $version" >&2
    status=1
  else
    echo "debian13: ./run.sh --version: $version"
  fi
  if [ -n "$recording" ]; then
    rm -f "$recording" "$build/debian13-run.dvr"
    if inroot bash -c 'cd /src/build && ./replay_makerun game /src/build/debian13-run.dvr'; then
      [ "$build/debian13-run.dvr" -ef "$recording" ] || cp "$build/debian13-run.dvr" "$recording"
    else
      echo "debian13: the three-level run could not be recorded on the Debian 13 build" >&2
      status=1
    fi
  fi
  exit $status
fi

# ---- outside: the root, made or checked, then the namespace ------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  echo "debian13: needs root (debootstrap, chroot and mounts); skipped" >&2
  exit 77
fi
for tool in debootstrap unshare chroot; do
  command -v "$tool" >/dev/null || { echo "debian13: $tool is missing (scripts/setup.sh test installs it)" >&2; exit 1; }
done
mkdir -p "$cache/debs" "$cache/ccache"
exec 9>"$cache/lock"
flock 9  # one check at a time per machine: they share the root

# The minimal root as debootstrap makes it, kept packed: every set-up starts from it.
base=$cache/base.tar
if [ ! -s "$base" ]; then
  echo "debian13: making a minimal Debian 13 root from $mirror"
  rm -rf "$cache/base.new"
  debootstrap --variant=minbase --cache-dir="$cache/debs" trixie "$cache/base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log" >&2; echo "debian13: debootstrap failed (log: $cache/debootstrap.log)" >&2; exit 1; }
  tar -C "$cache/base.new" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf "$cache/base.new"
fi

# The root in use: made again from the minimal one when the set-up changed or the root is broken.
stamp=$( (cat "$src/scripts/setup.sh"; stat -c '%s %Y' "$base") | sha256sum | cut -d' ' -f1)
if [ "$(cat "$chroot/.dorvel-stamp" 2>/dev/null)" != "$stamp" ] || ! chroot "$chroot" /usr/bin/true 2>/dev/null; then
  echo "debian13: unpacking a fresh Debian 13 root for the set-up"
  rm -rf "$chroot"
  mkdir -p "$chroot"
  tar -C "$chroot" -xf "$base"
  cp /etc/resolv.conf "$chroot/etc/resolv.conf"
  # Nothing installed in the root starts a service; apt keeps what it downloads for the next root.
  printf '#!/bin/sh\nexit 101\n' >"$chroot/usr/sbin/policy-rc.d"
  chmod +x "$chroot/usr/sbin/policy-rc.d"
  echo 'APT::Keep-Downloaded-Packages "true";' >"$chroot/etc/apt/apt.conf.d/90dorvel-keep"
  rm -f "$chroot/etc/apt/apt.conf.d/docker-clean"
  echo "$stamp" >"$chroot/.dorvel-stamp"
fi

mkdir -p "$build"
DORVEL_DEBIAN13_INSIDE=1 exec unshare --mount --pid --fork --kill-child --propagation private \
  "$src/scripts/debian13.sh" --build "$build" ${recording:+--recording "$recording"} --inside "$@"
