#!/usr/bin/env bash
# Installs a build into a scratch prefix (with a space in its path) and starts the game through the
# installed launcher from an unrelated directory: a short run ended by SIGTERM, a missing archive,
# and a player's own archive file that the launcher must leave alone.
# usage: test_launcher.sh BUILD_DIR   (needs SDL_VIDEODRIVER=dummy for a headless run)
set -uo pipefail
source "$(dirname "$0")/installscratch.sh"
for f in bin/dorvel bin/stuffs libexec/dorvel/dorvel share/dorvel/Dorvel.stf share/dorvel/Extras.stf; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/dorvel" ] || fail "launcher not executable"

mkdir -p "$scratch/elsewhere" "$scratch/home"
cd "$scratch/elsewhere"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data"
work="$XDG_DATA_HOME/dorvel"
PATH="$prefix/bin:$PATH"

# stuffs on PATH reads the installed archive.
stuffs list "$prefix/share/dorvel/Dorvel.stf" | grep -q '^title\.pcx	' || fail "stuffs cannot list the installed archive"

# Waits up to $2 seconds for pid $1 and sets `code` to its exit code, or kills it and sets "hung".
# (Runs in this shell, not a subshell: only the parent can collect the child's status.)
waitexit() {
    local pid=$1 tenths=$(($2 * 10))
    while [ "$tenths" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        tenths=$((tenths - 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        code=hung
    else
        wait "$pid"
        code=$?
    fi
}

# 1. A short run from another directory, ended the way a desktop session ends it.
dorvel 2>"$scratch/run.err" &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself: $(cat "$scratch/run.err")"
kill -TERM "$pid" 2>/dev/null
waitexit "$pid" 20
[ "$code" = 0 ] || fail "SIGTERM run ended with '$code': $(cat "$scratch/run.err")"
for a in Dorvel.stf Extras.stf; do
    [ "$(readlink -f "$work/$a")" = "$(readlink -f "$prefix/share/dorvel/$a")" ] || fail "$work/$a does not link the installed archive"
done
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the game wrote into the directory it was started from: $(ls -A "$scratch/elsewhere")"

# 2. The installed main archive is gone: the game's own message, exit code 4, no stale link kept.
mv "$prefix/share/dorvel/Dorvel.stf" "$scratch/Dorvel.stf.away"
dorvel >/dev/null 2>"$scratch/missing.err" &
waitexit $! 20
[ "$code" = 4 ] || fail "missing archive: exit code '$code'"
grep -qx "File 'Dorvel.stf' not found." "$scratch/missing.err" || fail "missing archive: message was '$(cat "$scratch/missing.err")'"
[ ! -e "$work/Dorvel.stf" ] && [ ! -L "$work/Dorvel.stf" ] || fail "missing archive: a stale link was left in $work"
mv "$scratch/Dorvel.stf.away" "$prefix/share/dorvel/Dorvel.stf"

# 3. A plain archive file the player put in the folder is used as it is, never replaced.
printf 'not an archive' >"$work/Dorvel.stf"
dorvel >/dev/null 2>"$scratch/own.err" &
waitexit $! 20
[ "$code" = 4 ] || fail "player's file: exit code '$code'"
grep -qx "File 'Dorvel.stf' not found." "$scratch/own.err" || fail "player's file: message was '$(cat "$scratch/own.err")'"
[ "$(cat "$work/Dorvel.stf")" = "not an archive" ] || fail "player's file was replaced"

# 4. A relative --data folder is taken from where the player started, not from the game's folder:
#    the only main archive is in "my data" beside the starting directory.
rm -f "$work/Dorvel.stf"
mv "$prefix/share/dorvel/Dorvel.stf" "$scratch/Dorvel.stf.away"
mkdir -p "$scratch/elsewhere/my data"
ln -s "$scratch/Dorvel.stf.away" "$scratch/elsewhere/my data/Dorvel.stf"
#    Judged by what the game did, not by how long it ran: it said nothing was missing and presented
#    a frame past the black one of start-up, the intro picture (its present log counts the frames).
presents="$scratch/data.presents"
framesshown() { if [ -s "$presents" ]; then cut -d' ' -f2 "$presents" | sort -u | wc -l; else echo 0; fi; }
DORVEL_PRESENT_LOG="$presents" dorvel --data "my data" 2>"$scratch/data.err" &
pid=$!
tenths=300
while [ "$tenths" -gt 0 ] && kill -0 "$pid" 2>/dev/null && [ "$(framesshown)" -lt 2 ]; do
    sleep 0.1
    tenths=$((tenths - 1))
done
kill -TERM "$pid" 2>/dev/null
waitexit "$pid" 20
[ "$code" = 0 ] || fail "relative --data: exit code '$code': $(cat "$scratch/data.err")"
! grep -q "not found" "$scratch/data.err" || fail "relative --data: the archive was not found: $(cat "$scratch/data.err")"
[ "$(framesshown)" -ge 2 ] || fail "relative --data: the game never showed its first picture: $(cat "$scratch/data.err")"
[ "$(ls -A "$scratch/elsewhere/my data")" = Dorvel.stf ] || fail "relative --data: the game wrote beside the archive"
mv "$scratch/Dorvel.stf.away" "$prefix/share/dorvel/Dorvel.stf"
rm -rf "$scratch/elsewhere/my data"

# 5. The game binary itself missing: the launcher says so and fails.
rm "$prefix/libexec/dorvel/dorvel"
if out=$(dorvel 2>&1); then fail "missing game binary: launcher succeeded"; fi
case "$out" in *"the game is missing"*) ;; *) fail "missing game binary: said '$out'" ;; esac

[ "$failures" = 0 ] && echo "launcher: all checks passed"
exit $((failures > 0))
