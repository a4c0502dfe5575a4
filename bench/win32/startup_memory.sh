#!/usr/bin/env bash
# Start-up and peak memory of the Windows program under Wine beside the Qt program, in one run.
#
#   bench/win32/startup_memory.sh QT_PROGRAM WIN32_PROGRAM [RUNS]
#   e.g. bench/win32/startup_memory.sh build/release/app/xiaoshi build/win32/app/win32/xiaoshi.exe 5
#
# Each run starts a private Xvfb and the local time service (on the port of the builds'
# TimeServiceBase, default http://127.0.0.1:8053, in a network namespace of its own where it
# can), starts the program and measures:
#   start-up  from launch until the window is mapped (for Wine: from the wine-run call, so
#             cloning the prepared prefix and starting a fresh wineserver are counted)
#   peak      VmHWM of the program's own process two seconds after the window showed; for
#             Wine also the sum over every process of its private prefix (wineserver,
#             services, explorer and the program), since Wine needs them all.
# The Wine prefix is prepared once before the runs (not counted). Prints the median of each.
set -euo pipefail
[ $# -ge 2 ] || {
  sed -n '4,5s/^#   /usage: /p' "$0" >&2
  exit 2
}
top=$(cd "$(dirname "$0")/../.." && pwd)
qt=$(realpath "$1")
win=$(realpath "$2")
runs=${3:-5}
port=${XIAOSHI_BENCH_PORT:-8053}

if [ -z "${XIAOSHI_BENCH_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  XIAOSHI_BENCH_NETNS=1 exec unshare --net "$0" "$@"
fi
[ -n "${XIAOSHI_BENCH_NETNS:-}" ] && ip link set lo up

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-bench-win32.XXXXXX")
export XIAOSHI_WINE_HOME=$work/wine
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$top/tools/time-service" stop --dir "$work/service" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "bench: $*" >&2
  exit 1
}

# now_ms, and start_xvfb, which starts the server again when a loaded machine makes it
# fail its keymap.
# shellcheck source=../../tests/lib/e2e_session.sh
source "$top/tests/lib/e2e_session.sh"

start_xvfb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$top/tools/time-service" start --dir "$work/service" --port "$port" >/dev/null
"$top/tests/platform/win32/wine-run" --prepare

window_of() {
  timeout 5 xdotool search --onlyvisible --name '^澜岫时间校对器$' 2>/dev/null | head -n1 || true
}

hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# The processes whose environment names this Wine prefix.
prefix_hwm_kb() {
  local prefix=$1 total=0 pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      total=$((total + $(hwm_kb "$pid")))
    fi
  done
  echo "$total"
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# one KIND: start-up ms, program peak KiB, all-processes peak KiB
one() {
  local kind=$1 start pid window wid prefix all
  start=$(now_ms)
  if [ "$kind" = qt ]; then
    "$qt" >/dev/null 2>&1 &
  else
    XIAOSHI_WINE_KEEP=0 "$top/tests/platform/win32/wine-run" "$win" >/dev/null 2>&1 &
  fi
  pid=$!
  window=''
  for _ in $(seq 600); do
    window=$(window_of)
    [ -n "$window" ] && break
    sleep 0.01
  done
  [ -n "$window" ] || {
    echo "bench: no window from $kind" >&2
    exit 1
  }
  local up=$(($(now_ms) - start))
  sleep 2
  # Wine names the process that owns the window on the window itself.
  wid=$(xprop -id "$window" _NET_WM_PID | awk '{ print $3 }')
  if [ "$kind" = qt ]; then
    all=$(hwm_kb "$pid")
    echo "$up $all $all"
  else
    prefix=$(tr '\0' '\n' <"/proc/$wid/environ" | sed -n 's/^WINEPREFIX=//p')
    echo "$up $(hwm_kb "$wid") $(prefix_hwm_kb "$prefix")"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 200); do [ -z "$(window_of)" ] && break; sleep 0.05; done
}

for kind in qt wine; do
  : >"$work/$kind.runs"
  for _ in $(seq "$runs"); do one "$kind" >>"$work/$kind.runs"; done
  up=$(cut -d' ' -f1 "$work/$kind.runs" | median)
  own=$(cut -d' ' -f2 "$work/$kind.runs" | median)
  all=$(cut -d' ' -f3 "$work/$kind.runs" | median)
  if [ "$kind" = qt ]; then
    printf 'Qt program:    start-up %5d ms   peak memory %6s MiB\n' "$up" "$(mib "$own")"
  else
    printf 'Win32 on Wine: start-up %5d ms   peak memory %6s MiB (program), %s MiB (with wineserver, services, explorer)\n' \
      "$up" "$(mib "$own")" "$(mib "$all")"
  fi
done
echo "medians of $runs runs each"
