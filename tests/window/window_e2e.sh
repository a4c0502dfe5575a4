#!/usr/bin/env bash
# The real program under Xvfb: a 325 x 73 window without frame, titled
# 澜岫时间校对器, at the window system's default place, that looks like the
# reference screenshot. With --wm openbox manages it.
# window_e2e.sh <program> <window_shot> <reference.png> <screenshot out> [--wm]
set -euo pipefail
Program=$1
Shot=$2
Reference=$3
Out=$4
Wm=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../handling/e2e_lib.sh
source "$here/../handling/e2e_lib.sh"

start_xvfb
setup_session
[[ $Wm == --wm ]] && start_openbox
start_program
find_window

check_window_size_and_title

if [[ $Wm == --wm ]]; then
  # No frame: the window manager drew nothing around it.
  frameless() { [[ $(xprop -id "$window" _NET_FRAME_EXTENTS) == *"= 0, 0, 0, 0" ]]; }
  wait_for 10 frameless || fail "frame: $(xprop -id "$window" _NET_FRAME_EXTENTS)"
else
  # Without a window manager the default place is the screen's corner: the
  # program put the window nowhere of its own.
  window_at 0 0 || fail "the window is at $(window_position), not at the default place"
fi
# The window asks for no decorations: flags with bit 2 set, decorations 0.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
IFS=', ' read -r -a fields <<<"${hints#*= }"
((fields[0] & 2)) && ((fields[2] == 0)) || fail "decoration hints: $hints"
check_taskbar_and_icon

read -r x y <<<"$(window_position)"
# Let the first paint land before the picture is taken.
sleep 1
# Repaints go as plain images: no shared-memory image is mapped into the program.
if grep -Eq 'SYSV|memfd:xorg' "/proc/$program_pid/maps"; then
  fail "the program maps shared image memory: $(grep -E 'SYSV|memfd:xorg' "/proc/$program_pid/maps" | head -n 3)"
fi
# The display line holds the time of the run, so it is left out of the comparison.
if [[ -f $Reference ]]; then
  "$Shot" "$x" "$y" 325 73 "$Out" "$Reference" 32 32 201 40 || fail "the window differs from $Reference (see $Out)"
else
  "$Shot" "$x" "$y" 325 73 "$Out" || fail "could not take the screenshot"
  echo "no reference at $Reference; screenshot saved to $Out"
fi
echo "PASS"
