#!/usr/bin/env bash
# Starts PROGRAM MODEL on a throw-away X server and waits until its main window shows the model's
# file name in the title, as the program does once the file is open; then ends both.
# Usage: start_program.sh PROGRAM MODEL.qsf [SCREENSHOT.png]
# Exit status 0 when the title appeared, 1 when the program ended or never showed it.
set -euo pipefail
program=$1
model=$2
shot=${3:-}
name=$(basename "$model")

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to the pipe once it accepts clients.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 60 display <&3 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset QT_QPA_PLATFORM

"$program" "$model" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The title carries Cyrillic text; the bracketed file name is enough to match it.
pattern="\\[$(printf '%s' "$name" | sed 's/[][\.*^$]/\\&/g')\\]\$"
if ! timeout 120 xdotool search --sync --onlyvisible --name "$pattern" >"$work/window" 2>/dev/null; then
    echo "no window titled with [$name] appeared"
    kill -0 "$program_pid" 2>/dev/null || echo "the program ended"
    cat "$work/program.log"
    exit 1
fi
if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the program ended after showing its window"
    exit 1
fi
if [ -n "$shot" ]; then
    import -window root "$shot"
fi
echo "window $(head -1 "$work/window"): $(xdotool getwindowname "$(head -1 "$work/window")")"
