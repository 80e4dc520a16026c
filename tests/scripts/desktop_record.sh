#!/usr/bin/env bash
# Records a session in the desktop window under Xvfb, with real keyboard input from xdotool, and
# replays the recording headless: desktop_record.sh PROGRAM WORKDIR. The input is given at once
# (USER takes it in order, as type-ahead), the recording is awaited line by line.
# Exit code 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=$1
work=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 77
mkdir -p "$work"
cd "$work"
rm -f session.script replay.script

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 display <&3
export DISPLAY=":$display"
tarvel_pid=
cleanup() {
    if [ -n "$tarvel_pid" ]; then
        # A program that fails the test does not outlive it: asked first, then ended.
        kill "$tarvel_pid" 2>/dev/null || true
        for _ in $(seq 20); do kill -0 "$tarvel_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$tarvel_pid" 2>/dev/null || true
    fi
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Under the sanitizers: the desktop window's system libraries (SDL's D-Bus and X helpers) keep some
# memory to the end, which the leak check would count; every headless run checks ours.
ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" "$program" --record session.script >tarvel.out 2>&1 &
tarvel_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Tarvel$' | head -1)
# Keys go where the keyboard's focus is: wait until it is the desktop window's.
for _ in $(seq 200); do
    xdotool windowfocus "$window" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.05
done

# Waits until the recording holds the line.
await() {
    for _ in $(seq 200); do
        grep -qxF -- "$1" session.script 2>/dev/null && return 0
        sleep 0.05
    done
    echo "the recording never said \"$1\":" >&2
    cat session.script >&2
    exit 1
}

# The window takes keys once it has seen the focus come: until F5 is heard, F5 again.
for _ in $(seq 100); do
    xdotool key F5
    sleep 0.1
    grep -qxF "key f5" session.script && break
done
await "key f5"
xdotool key alt+h n
await "menu Heap > New Heap"
xdotool type 8
xdotool key Return
await "button OK"
xdotool key alt+a a Tab space Return F5
await "button LMEM_DISCARDABLE"
xdotool key ctrl+alt+n
await "key ctrl+alt+n"
sleep 0.5
xdotool key alt+h e
await "menu Heap > Exit"
xdotool key alt+h e
wait "$tarvel_pid"
tarvel_pid=

expected='menu Heap > New Heap
type 8
button OK
menu Action > Allocate...
key tab
button LMEM_DISCARDABLE
button OK
key f5
key ctrl+alt+n
menu Heap > Exit
menu Heap > Exit
# The session ended: the program exited with exit code 0.'
recorded=$(grep -v '^# A session\|^# Started' session.script | sed '1,/^menu Heap > New Heap$/{/^key f5$/d}')
if [ "$recorded" != "$expected" ]; then
    echo "the recording differs from what was done:" >&2
    diff <(echo "$expected") <(echo "$recorded") >&2 || true
    exit 1
fi

# The replay, headless: up to the first Exit, then the state.
{ sed -n '1,/^key ctrl+alt+n$/p' session.script; echo dump; } >replay.script
"$program" --script replay.script >replay.out
for want in 'Discardable' 'heap 1037 allocated size 8192 ok' 'window "Tarvel V 1.0" at 24,24 size 480x360 active'; do
    grep -qF -- "$want" replay.out || { echo "the replay's state lacks \"$want\"" >&2; cat replay.out >&2; exit 1; }
done
