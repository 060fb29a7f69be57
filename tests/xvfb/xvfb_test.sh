#!/usr/bin/env bash
# The real game in a real X window, as a player without GPU drivers gets it: Xvfb at 1920 × 1080
# with openbox, SDL's default renderer (OpenGL on llvmpipe), driven with xdotool.
#   1. Start to the intro picture and to the title, title to rider choice and rider choice to quit
#      confirmation, timed by what the screen shows, within budgets made from the fades; 40 shots
#      of the title each show one of the two title pictures; frames a second on the title and in a
#      level, from the present log.
#   2. Alt+Enter to a window, maximised by the window manager; the quit button is clicked where the
#      window shows it.
#   3. The title, the rider choice and the quit confirmation once more on SDL's software renderer.
#   4. The X server goes away under the running game: it ends at once, without its music file.
#   xvfb_test.sh <dorvel> <shell_xvfb_reference> <shell_xvfb_screenwatch> <game folder>
# Exit code 77 (skipped) only when Xvfb is not installed.
set -u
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
minfps=54                    # 60 frames a second, give or take a tenth for measuring noise
maxfps=66
minrawfps=10                 # counted as it came, however busy the machine
# CPU that the game and the X server may spend on one frame together and still keep 60 frames a
# second with the machine to themselves: each has a core, and each must fit its part into a slot.
maxcpuperframe=20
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

# A display number nobody uses.
for n in $(seq 91 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "${display:-}" ] || fail "no free X display"
export DISPLAY=$display

/usr/bin/Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=($xvfb)
for _ in $(seq 100); do /usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
/usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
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
# Counts the frames of the next 3 s on the present log (it is flushed every half second) and judges
# them: 60 a second; or, on a machine too busy to give the game its time, fewer frames that each
# cost the game and the X server no more than `maxcpuperframe` ms of CPU, so that the game would keep
# 60 a second with the machine to itself. The old presentation cost several times that a frame.
checkrate() {  # <what>
  local g0 x0 g1 x1 out rate paletteonly perframe
  g0=$(cputime "$game"); x0=$(cputime "$xvfb")
  sleep 3.5
  g1=$(cputime "$game"); x1=$(cputime "$xvfb")
  out=$(framerate "$1" 3) || fail "$out"
  rate=${out% *}; paletteonly=${out#* }
  perframe=$(awk -v a="$g0" -v b="$g1" -v c="$x0" -v d="$x1" -v r="$rate" \
    'BEGIN { printf "%.1f", (r > 0 ? ((b - a) + (d - c)) / 3.5 / r * 1000 : 999) }')
  echo "$1: $rate frames a second, $perframe ms of CPU a frame (game and X server)"
  [ "$paletteonly" -le 5 ] || fail "$1: $paletteonly palette steps within the count, a fade was counted"
  awk -v r="$rate" -v c="$perframe" -v lo="$minfps" -v raw="$minrawfps" -v hi="$maxfps" \
    -v cmax="$maxcpuperframe" 'BEGIN { exit !(r <= hi && (r >= lo || (r >= raw && c <= cmax))) }' \
    || fail "$1 runs at $rate frames a second, not 60"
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
checkrate "level"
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

# ---- 3. SDL's software renderer ------------------------------------------------------------------
echo "== SDL's software renderer, full screen"
# The same screens on the other renderer; its times are shown, not judged: the budgets above are
# for the renderer the game picks by itself.
launch SDL_RENDER_DRIVER=software
t=$(waitfor title 60 title-a title-b) || exit 1
echo "start to title: $(seconds "$started" "$t") s"
shots=$("$watch" count 10 110 $(ref title-a title-b))
matched=$(tail -n 1 <<<"$shots")
[ "$matched" = "10 of 10" ] || { echo "$shots"; fail "title shots: $matched"; }
t0=$(now)
click 320 240
t=$(waitfor choice 60 choice-a choice-b hover-a hover-b) || exit 1
echo "title to rider choice: $(seconds "$t0" "$t") s"
press Escape
waitfor quitscreen 30 quit >/dev/null || exit 1
press Escape
ended 10 || fail "the game did not end on Esc"
[ "$code" -eq 0 ] || fail "exit code $code"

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
[ "$code" -ne 0 ] || fail "exit code 0 after losing the display"
[ -e "$work/game/xjiodixdrjo.---" ] && fail "the music file was left behind"
lines=$(wc -l <"$work/dorvel.log")
grep -q "display has gone" "$work/dorvel.log" && [ "$lines" -eq 1 ] \
  || fail "expected one line about the lost display, got $lines"

echo "PASS: timed screens, title pictures, 60 frames a second, maximised window, software renderer, end with the X server"
exit 0
