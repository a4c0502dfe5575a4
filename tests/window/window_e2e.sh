#!/usr/bin/env bash
# The real program under Xvfb: a 325 x 73 window without frame, titled
# 澜岫时间校对器, at the window system's default place, that looks like the
# reference screenshot. With --wm openbox manages it; with --dark the desktop's colour
# scheme is a dark KDE one, which must not change a pixel.
# window_e2e.sh <program> <window_shot> <reference.png> <screenshot out> [--wm] [--dark]
set -euo pipefail
Program=$1
Shot=$2
Reference=$3
Out=$4
Wm='' Dark=''
for option in "${@:5}"; do
  case $option in
  --wm) Wm=--wm ;;
  --dark) Dark=--dark ;;
  esac
done
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"

start_xvfb
setup_session
if [[ $Dark == --dark ]]; then
  # Qt's KDE theme reads the scheme from kdeglobals: Breeze Dark's colours.
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
  mkdir -p "$HOME/.config"
  {
    for group in Window View Button Selection Tooltip; do
      printf '[Colors:%s]\nBackgroundNormal=35,38,41\nBackgroundAlternate=49,54,59\n' "$group"
      printf 'ForegroundNormal=239,240,241\nForegroundInactive=189,195,199\n'
      printf 'DecorationFocus=61,174,233\nDecorationHover=61,174,233\n\n'
    done
    printf '[General]\nColorScheme=BreezeDark\n'
  } >"$HOME/.config/kdeglobals"
fi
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
