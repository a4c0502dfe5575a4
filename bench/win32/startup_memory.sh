#!/usr/bin/env bash
# Start-up and peak memory of the Windows program under Wine beside the Qt program, in one
# run, and where the Windows program's start-up goes: Wine's own against the program's share.
#
#   bench/win32/startup_memory.sh QT_PROGRAM WIN32_PROGRAM MINIMAL_WINDOW [RUNS]
#   e.g. bench/win32/startup_memory.sh build/release/app/xiaoshi build/win32/app/win32/xiaoshi.exe \
#          build/win32/bench/win32/xiaoshi_minimal_window.exe 5
#
# MINIMAL_WINDOW is bench/win32/minimal_window.cpp: the same window and caption with one line
# of text and nothing else, so its start-up under the same Wine is Wine's own. Both Windows
# programs are started two ways, in alternate runs:
#   cold      through tests/backends/win32/wine-run, as the tests start them: a fresh clone
#             of the prepared prefix and a fresh wineserver, services and explorer each time;
#   warm      with wine in one prefix whose wineserver (persistent) and explorer are already
#             running, as on a desktop where Wine has started before.
# The program's share is its start-up less the minimal window's, in each way.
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
[ $# -ge 3 ] || {
  sed -n '5,7s/^#   /usage: /p' "$0" >&2
  exit 2
}
top=$(cd "$(dirname "$0")/../.." && pwd)
qt=$(realpath "$1")
win=$(realpath "$2")
minimal=$(realpath "$3")
runs=${4:-5}
port=${XIAOSHI_BENCH_PORT:-8053}

if [ -z "${XIAOSHI_BENCH_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  XIAOSHI_BENCH_NETNS=1 exec unshare --net "$0" "$@"
fi
[ -n "${XIAOSHI_BENCH_NETNS:-}" ] && ip link set lo up

# The end-to-end tests' library: the work folder, the X server, the session, the time service.
# shellcheck source=../../tests/lib/e2e.sh
source "$top/tests/lib/e2e.sh"
make_work bench-win32
export XIAOSHI_WINE_HOME=$work/wine
# The warm prefix's wineserver goes first.
trap '[ -d "$work/warm" ] && WINEPREFIX=$work/warm wineserver -k 2>/dev/null || true; cleanup' EXIT

start_xvfb
setup_session
TimeService=$top/tools/time-service
start_service
"$top/tests/backends/win32/wine-run" --prepare

window_of() {
  timeout 5 xdotool search --onlyvisible --name '^澜岫时间校对器$' 2>/dev/null | head -n1 || true
}

hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# The processes whose environment names this Wine prefix.
prefix_hwm_kb() {
  local prefix=$1 total=0 pid
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      total=$((total + $(hwm_kb "$pid")))
    fi
  done
  echo "$total"
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The environment wine-run gives Wine, for the warm runs.
wine_env() {
  env WINEPREFIX="$work/warm" WINEDEBUG=-all WINEDLLOVERRIDES='winemenubuilder.exe=d;mscoree=d;mshtml=d' \
    LOCPATH="$XIAOSHI_WINE_HOME/locale" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$@"
}

# one KIND: start-up ms, program peak KiB, all-processes peak KiB
# KIND: qt, or cold-program, cold-minimal, warm-program, warm-minimal.
one() {
  local kind=$1 start pid window wid prefix all exe
  case $kind in *program) exe=$win ;; *) exe=$minimal ;; esac
  start=$(now_ms)
  case $kind in
  qt) "$qt" >/dev/null 2>&1 & ;;
  cold-*) XIAOSHI_WINE_KEEP=0 "$top/tests/backends/win32/wine-run" "$exe" >/dev/null 2>&1 & ;;
  warm-*) wine_env wine "$exe" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  window=''
  for _ in $(seq 600); do
    window=$(window_of)
    [ -n "$window" ] && break
    sleep 0.01
  done
  [ -n "$window" ] || fail "no window from $kind"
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
  # The warm prefix's own processes stay; only the program goes.
  kill "$pid" "$wid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 200); do [ -z "$(window_of)" ] && break; sleep 0.05; done
}

# The warm prefix: a clone kept by wine-run, its wineserver left running, explorer up.
XIAOSHI_WINE_KEEP=1 "$top/tests/backends/win32/wine-run" "$minimal" >/dev/null 2>"$work/keep" &
keeper=$!
for _ in $(seq 600); do [ -n "$(window_of)" ] && break; sleep 0.05; done
kill "$keeper"
wait "$keeper" 2>/dev/null || true
kept=$(sed -n 's/^wine-run: kept //p' "$work/keep")
[ -d "$kept/prefix" ] || fail "wine-run kept no prefix"
mv "$kept/prefix" "$work/warm"
rm -rf "$kept"
wine_env wineserver -p
# One untimed start, so explorer and the services are up before the first measured one.
one warm-minimal >/dev/null

kinds="qt cold-program cold-minimal warm-program warm-minimal"
for kind in $kinds; do : >"$work/$kind.runs"; done
for _ in $(seq "$runs"); do
  for kind in $kinds; do one "$kind" >>"$work/$kind.runs"; done
done
col() { cut -d' ' -f"$2" "$work/$1.runs" | median; }
printf 'Qt program:                   start-up %5d ms   peak memory %6s MiB\n' \
  "$(col qt 1)" "$(mib "$(col qt 2)")"
for way in cold warm; do
  for what in program minimal; do
    kind=$way-$what
    printf 'Wine, %-4s %-18s start-up %5d ms   peak memory %6s MiB (process), %s MiB (with wineserver, services, explorer)\n' \
      "$way" "$([ $what = program ] && echo 'Windows program:' || echo 'minimal window:')" \
      "$(col "$kind" 1)" "$(mib "$(col "$kind" 2)")" "$(mib "$(col "$kind" 3)")"
  done
  program=$(col "$way-program" 1)
  own=$(col "$way-minimal" 1)
  printf 'Wine, %-4s the program'"'"'s share: %d ms of %d ms (%d %%); Wine'"'"'s own start-up %d ms\n' "$way" \
    $((program - own)) "$program" $(((program - own) * 100 / program)) "$own"
done
echo "medians of $runs runs each, in rounds of one run of each"
for kind in $kinds; do echo "  $kind start-up (ms): $(cut -d' ' -f1 "$work/$kind.runs" | tr '\n' ' ')"; done
