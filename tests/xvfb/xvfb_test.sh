#!/usr/bin/env bash
# The real game in a real X window, as a player without GPU drivers gets it: Xvfb at 1920 × 1080
# with openbox, SDL's default renderer (OpenGL on llvmpipe, which the game leaves for its own
# window-surface path), driven with xdotool.
#   1. Start to the intro picture and to the title, title to rider choice and rider choice to quit
#      confirmation, timed by what the screen shows, within budgets made from the fades; 40 shots
#      of the title each show one of the two title pictures; frames shown a second on the title and
#      in a level, from the present log, and the CPU a frame costs the game and the X server.
#   2. Alt+Enter to a window, maximised by the window manager; the quit button is clicked where the
#      window shows it.
#   3. An X server of 1280 × 1024 with no window manager, as a cabinet's `startx dorvel`: the whole
#      title shows letterboxed and centred, and clicks land where the picture is drawn.
#   4. The X server goes away under the running game: it ends at once with exit code 1, without its
#      music file.
#   xvfb_test.sh <dorvel> <shell_xvfb_reference> <shell_xvfb_screenwatch> <game folder>
# Exit code 77 (skipped) only when Xvfb is not installed.
set -u
source "$(dirname "$0")/xserver.sh"
dorvel=$(realpath "$1")
reference=$(realpath "$2")
watch=$(realpath "$3")
gamedir=$(realpath -m "$4")

[ -x /usr/bin/Xvfb ] || { echo "Xvfb is not installed: skipped"; exit 77; }
for tool in /usr/bin/openbox /usr/bin/xdotool; do
  [ -x "$tool" ] || { echo "missing $tool"; exit 1; }
done

# ---- budgets -------------------------------------------------------------------------------------
# A fade takes 0.6 – 0.9 s whatever a present costs; screens hold for a number of frames at 60 a
# second. A budget is the slowest fades and frames, half again for a busy machine, and 3 s for
# loading pictures and starting up. The old faults took 3.5 – 7 s per fade and ran at 17 frames a second.
fademax=0.9
budget() {  # <fades> <frames>
  awk -v f="$1" -v n="$2" -v m="$fademax" 'BEGIN { printf "%.2f", (f * m + n / 60) * 1.5 + 3 }'
}
budget_intro=$(budget 1 0)   # window, renderer, archive and picture, then the intro fades in
budget_title=$(budget 3 60)  # intro fade-in, 40 intro frames, fade-out, title fade-in, 20 frames held
budget_choice=$(budget 2 0)  # pictures loaded, fade-out, rider choice fades in
budget_quit=$(budget 2 0)    # fade-out, quit confirmation fades in
gonewithin=2                 # seconds from the X server's end to the game's
minfps=58                    # frames shown a second of the game's 60
maxfps=62
# CPU that the game and the X server may spend on one frame together: under half of one core at 60
# a second, so that a machine half as fast keeps every frame too.
maxcpuperframe=8
# Present intervals in a level: the slowest in a hundred at most half again the typical one.
maxintervalspread=1.5
titleshots=40

work=$(mktemp -d /tmp/dorvel-xvfb-XXXXXX)
pids=()
cleanup() {
  # The game first, then the window manager, then the X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null
  done
  wait 2>/dev/null
  [ -n "${DORVEL_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Also used inside $(...): the message goes to stderr and the caller exits on the failed status.
fail() {
  {
    echo "FAIL: $*"
    [ -f "$work/dorvel.log" ] && { echo "--- game's output:"; cat "$work/dorvel.log"; }
  } >&2
  exit 1
}
now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e6 }'; }
within() { awk -v v="$1" -v b="$2" 'BEGIN { exit !(v <= b) }'; }

startxvfb 1920x1080 "$work/xvfb.log"
xstarted=$?
xvfb=$xpid
pids+=($xvfb)
[ "$xstarted" = 0 ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$xdisplay
/usr/bin/openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
"$watch" wmready 30 || fail "openbox did not start"

# The archives: the generated game folder when it exists, otherwise a stand-in.
mkdir -p "$work/game" "$work/ref"
if [ -f "$gamedir/Dorvel.stf" ]; then
  cp "$gamedir/Dorvel.stf" "$work/game/"
  [ -f "$gamedir/Extras.stf" ] && cp "$gamedir/Extras.stf" "$work/game/"
fi
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY= "$reference" "$work/game" "$work/ref" || fail "reference frames"
ref() { for r in "$@"; do echo "$work/ref/$r.ppm"; done; }

# Waits up to <seconds> for one of the reference frames; prints the time it was first seen (µs).
# Extra screenwatch options (--window NAME) go before the seconds.
waitfor() {
  local what=$1; shift
  local opts=()
  while [ "${1:0:2}" = "--" ]; do opts+=("$1" "$2"); shift 2; done
  local limit=$1; shift
  local out
  out=$("$watch" wait "$limit" "${opts[@]}" --save "$work/$what-failed.ppm" $(ref "$@")) \
    || fail "$what did not appear within $limit s (closest match ${out#none })"
  echo "${out%% *}"
  # A screen matches a little before its fade-in has ended; input sent while the fade still blocks
  # the game would be pressed and released before any frame saw it.
  sleep 0.4
}
# Frame pixel (x, y) as the screen shows it; extra options as for waitfor.
click() {  # [--window NAME] <x> <y>
  local pos
  pos=$("$watch" where "$@") || fail "no window to click"
  /usr/bin/xdotool mousemove ${pos% *} ${pos#* }
  sleep 0.1
  /usr/bin/xdotool mousedown 1; sleep 0.3; /usr/bin/xdotool mouseup 1
}
# A key or button is held long enough for a frame to see it down, even on a busy machine.
press() {
  /usr/bin/xdotool keydown "$1"; sleep 0.3; /usr/bin/xdotool keyup "$1"
}
hover() {
  local pos
  pos=$("$watch" where "$@") || fail "no window"
  /usr/bin/xdotool mousemove ${pos% *} ${pos#* }
}

# The game keeps its settings (Alt+Enter among them) under XDG_CONFIG_HOME: each run starts from a
# fresh folder of the test's own, full screen, and the player's own settings stay untouched.
presentlog=$work/present.log
game=
launch() {  # [env assignments]: starts the game in its folder; records the start time
  rm -rf "$presentlog" "$work/config"
  started=$(now)
  ( cd "$work/game" && exec env SDL_AUDIODRIVER=dummy DORVEL_PRESENT_LOG="$presentlog" XDG_CONFIG_HOME="$work/config" \
      "$@" "$dorvel" ) \
    >"$work/dorvel.log" 2>&1 &
  game=$!
  pids+=($game)
}
# Waits for the game to end by itself; false when it still runs after <seconds>. Sets `code` to its
# exit code and `endedat` to the time it was seen gone.
ended() {  # <seconds>
  local deadline=$(( $(now) + $1 * 1000000 ))
  while kill -0 "$game" 2>/dev/null && [ "$(now)" -lt "$deadline" ]; do sleep 0.02; done
  kill -0 "$game" 2>/dev/null && return 1
  endedat=$(now)
  wait "$game"
  code=$?
}
# Game frames a second over the present log's last <seconds>: the frames first presented in that
# time; and how many presents showed only a new palette over an old frame (the steps of a fade).
framerate() {  # <what> <seconds>
  [ -s "$presentlog" ] || { echo "no present log from the game in $presentlog"; return 1; }
  awk -v span="$2" -v what="$1" '
    { t[NR] = $1; f[NR] = $2; p[NR] = $3 }
    END {
      if (NR < 2) { print "too few presents"; exit 1 }
      from = t[NR] - span * 1e6; frames = 0; paletteonly = 0
      if (t[1] > from) { print what ": the log holds less than " span " s"; exit 1 }
      for (i = 2; i <= NR; ++i) {
        if (t[i] < from) continue
        if (f[i] != f[i - 1]) ++frames
        else if (p[i] != p[i - 1]) ++paletteonly
      }
      printf "%.1f %d\n", frames / span, paletteonly
    }' "$presentlog"
}
# CPU seconds a process has used so far, all its threads together.
cputime() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' "/proc/$1/stat" 2>/dev/null || echo 0
}
# Present intervals over the log's last <seconds>: "<median ms> <99th percentile ms>".
intervals() {  # <seconds>
  awk -v span="$1" '{ t[NR] = $1 } END {
      from = t[NR] - span * 1e6
      for (i = 2; i <= NR; ++i) if (t[i - 1] >= from) print t[i] - t[i - 1]
    }' "$presentlog" | sort -n | awk '{ g[NR] = $1 } END {
      if (NR < 2) { print "0 0"; exit }
      h = int(NR * 0.99) + 1; if (h > NR) h = NR
      printf "%.2f %.2f\n", g[int(NR * 0.5) + 1] / 1000, g[h] / 1000
    }'
}
# Counts the frames of the next 3 s on the present log (it is flushed every half second) and judges
# them: 60 shown a second, each costing the game and the X server together no more than
# `maxcpuperframe` ms of CPU, so that a slower machine keeps 60 too. The CPU is counted over the
# same time as the frames, and shared out over the frames shown.
checkrate() {  # <what> [intervals]
  local g0 x0 g1 x1 out rate paletteonly gameper xper perframe spread
  g0=$(cputime "$game"); x0=$(cputime "$xvfb")
  sleep 3.5
  g1=$(cputime "$game"); x1=$(cputime "$xvfb")
  out=$(framerate "$1" 3) || fail "$out"
  rate=${out% *}; paletteonly=${out#* }
  read -r gameper xper perframe < <(awk -v a="$g0" -v b="$g1" -v c="$x0" -v d="$x1" -v r="$rate" 'BEGIN {
      if (r <= 0) { print "999 999 999"; exit }
      g = (b - a) / 3.5 / r * 1000; x = (d - c) / 3.5 / r * 1000
      printf "%.1f %.1f %.1f\n", g, x, g + x }')
  echo "$1: $rate frames shown a second; CPU a frame: game $gameper ms, X server $xper ms, together $perframe ms (budget $maxcpuperframe)"
  [ "$paletteonly" -le 5 ] || fail "$1: $paletteonly palette steps within the count, a fade was counted"
  awk -v r="$rate" -v lo="$minfps" -v hi="$maxfps" 'BEGIN { exit !(r >= lo && r <= hi) }' \
    || fail "$1 shows $rate frames a second, not 60"
  within "$perframe" "$maxcpuperframe" || fail "$1 costs $perframe ms of CPU a frame"
  if [ "${2:-}" = intervals ]; then
    read -r p50 p99 < <(intervals 3)
    echo "$1: present intervals p50 $p50 ms, p99 $p99 ms"
    awk -v a="$p50" -v b="$p99" -v m="$maxintervalspread" 'BEGIN { exit !(a > 0 && b <= a * m) }' \
      || fail "$1: present intervals p99 $p99 ms against p50 $p50 ms"
  fi
}
# Waits until the log shows a screen that draws a new frame every slot under one palette for a second,
# after at least one palette change since <line>: a screen that has faded in and runs.
settled() {  # <first log line to look at> <seconds to wait>
  local deadline=$(( $(now) + $2 * 1000000 ))
  while [ "$(now)" -lt "$deadline" ]; do
    awk -v first="$1" '
      NR >= first { t[++n] = $1; f[n] = $2; p[n] = $3 }
      END {
        if (n < 2) exit 1
        changed = 0
        for (i = 2; i <= n; ++i) if (p[i] != p[i - 1]) { changed = 1; last = i }
        if (!changed || t[n] - t[last] < 1e6) exit 1
      }' "$presentlog" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}
loglines() { [ -f "$presentlog" ] && wc -l <"$presentlog" || echo 0; }

# ---- 1. the default renderer, full screen --------------------------------------------------------
echo "== SDL's default renderer, full screen, 1920 x 1080"
launch
# The intro picture counts as fully shown when no colour is more than 6 off the picture's own.
t=$(waitfor intro --tolerance 6 --fraction 0.97 60 intro) || exit 1
s=$(seconds "$started" "$t")
echo "start to intro picture fully shown: $s s (budget $budget_intro s)"
within "$s" "$budget_intro" || fail "start to the intro picture took $s s"
t=$(waitfor title 60 title-a title-b) || exit 1
s=$(seconds "$started" "$t")
echo "start to title: $s s (budget $budget_title s)"
within "$s" "$budget_title" || fail "start to title took $s s"

shots=$("$watch" count "$titleshots" 110 --save "$work/title-wrong.ppm" $(ref title-a title-b))
matched=$(tail -n 1 <<<"$shots")
echo "title shots showing a title picture: $matched"
[ "$matched" = "$titleshots of $titleshots" ] || { echo "$shots"; fail "title shots: $matched"; }

checkrate "title"
# SDL's default renderer here is GL on llvmpipe: the game knows it by name and presents through its
# own window surface from the first frame on, with no timed GL presents before.
others=$(awk '$4 != "surface"' "$presentlog" | wc -l)
echo "presentation path: $(awk 'END { print $4 }' "$presentlog"), presents by any other: $others"
[ "$others" -eq 0 ] || fail "$others presents went another way than the window surface"

t0=$(now)
click 320 240
t=$(waitfor choice 60 choice-a choice-b hover-a hover-b) || exit 1
s=$(seconds "$t0" "$t")
echo "title to rider choice: $s s (budget $budget_choice s)"
within "$s" "$budget_choice" || fail "title to rider choice took $s s"

hover 320 420
waitfor hover 10 hover-a hover-b >/dev/null || exit 1
t0=$(now)
click 320 420
t=$(waitfor quitscreen 60 quit) || exit 1
s=$(seconds "$t0" "$t")
echo "rider choice to quit confirmation: $s s (budget $budget_quit s)"
within "$s" "$budget_quit" || fail "rider choice to quit confirmation took $s s"

# Back to the rider choice, into a level, and the frames counted while the rider rides on.
click 320 240
hover 620 20
waitfor choice 30 choice-a choice-b >/dev/null || exit 1
first=$(( $(loglines) + 1 ))
click 300 220
/usr/bin/xdotool keydown Right
settled "$first" 40 || { /usr/bin/xdotool keyup Right; fail "the level never settled to run"; }
checkrate "level" intervals
/usr/bin/xdotool keyup Right

# Esc leaves the level, Esc on the rider choice asks to quit, Esc confirms.
press Escape
hover 620 20
waitfor choice 30 choice-a choice-b >/dev/null || exit 1
press Escape
waitfor quitscreen 30 quit >/dev/null || exit 1
press Escape
ended 10 || fail "the game did not end on Esc"
[ "$code" -eq 0 ] || fail "exit code $code"
[ -e "$work/game/xjiodixdrjo.---" ] && fail "the music file was left behind"

# ---- 2. a maximised window -----------------------------------------------------------------------
echo "== Alt+Enter to a window, maximised by the window manager"
launch
waitfor title 60 title-a title-b >/dev/null || exit 1
press alt+Return
sleep 1
"$watch" maximise --window Dorvel || fail "no game window to maximise"
sleep 1
read -r wx wy ww wh < <("$watch" geometry --window Dorvel) || fail "no game window"
echo "maximised window: $ww x $wh at ($wx, $wy)"
[ "$ww" -ge 1900 ] && [ "$wh" -ge 1000 ] && [ "$wh" -lt 1080 ] || fail "the window is $ww x $wh, not maximised"
waitfor title --window Dorvel 30 title-a title-b >/dev/null || exit 1
click --window Dorvel 320 240
waitfor choice --window Dorvel 30 choice-a choice-b hover-a hover-b >/dev/null || exit 1
hover --window Dorvel 320 420
waitfor hover --window Dorvel 10 hover-a hover-b >/dev/null || exit 1
click --window Dorvel 320 420
waitfor quitscreen --window Dorvel 30 quit >/dev/null || exit 1
echo "the quit button works where the maximised window shows it"
press Escape
ended 10 || fail "the game did not end on Esc"
[ "$code" -eq 0 ] || fail "exit code $code"

# ---- 3. no window manager -----------------------------------------------------------------------
echo "== full screen on an X server of 1280 x 1024 with no window manager"
# A second X server of its own, so that the first keeps its window manager for what follows.
startxvfb 1280x1024 "$work/xvfb-bare.log"
xstarted=$?
barexvfb=$xpid
bare=$xdisplay
pids+=($barexvfb)
[ "$xstarted" = 0 ] || fail "the bare Xvfb did not start: $(cat "$work/xvfb-bare.log")"
DISPLAY=$bare launch
# The whole screen is watched: the title must fill it letterboxed (1280 x 960, centred), not a part
# of it at twice the size in a corner.
DISPLAY=$bare waitfor title 60 title-a title-b >/dev/null || exit 1
read -r wx wy ww wh < <(DISPLAY=$bare "$watch" geometry --window Dorvel) || fail "no game window"
echo "the game's window: $ww x $wh at ($wx, $wy)"
[ "$ww" -eq 1280 ] && [ "$wh" -eq 1024 ] && [ "$wx" -eq 0 ] && [ "$wy" -eq 0 ] || fail "the window is not the whole screen"
DISPLAY=$bare click 320 240
DISPLAY=$bare waitfor choice 30 choice-a choice-b hover-a hover-b >/dev/null || exit 1
DISPLAY=$bare hover 320 420
DISPLAY=$bare waitfor hover 10 hover-a hover-b >/dev/null || exit 1
DISPLAY=$bare click 320 420
DISPLAY=$bare waitfor quitscreen 30 quit >/dev/null || exit 1
echo "the title shows whole and the clicks land where the picture is drawn"
DISPLAY=$bare press Escape
ended 10 || fail "the game did not end on Esc"
[ "$code" -eq 0 ] || fail "exit code $code"
kill "$barexvfb" 2>/dev/null

# ---- 4. the X server goes away -------------------------------------------------------------------
echo "== the X server ends under the running game"
launch
waitfor title 60 title-a title-b >/dev/null || exit 1
[ -e "$work/game/xjiodixdrjo.---" ] || fail "no music file while the game runs"
t0=$(now)
kill "$xvfb"
ended "$gonewithin" || fail "the game still runs $gonewithin s after the X server ended"
s=$(seconds "$t0" "$endedat")
echo "the game ended $s s after the X server, exit code $code"
[ "$code" -eq 1 ] || fail "exit code $code after losing the display, not 1"
[ -e "$work/game/xjiodixdrjo.---" ] && fail "the music file was left behind"
lines=$(wc -l <"$work/dorvel.log")
grep -q "display has gone" "$work/dorvel.log" && [ "$lines" -eq 1 ] \
  || fail "expected one line about the lost display, got $lines"

echo "PASS: timed screens, title pictures, 60 frames a second within the CPU budget, maximised window, no window manager, end with the X server"
exit 0
