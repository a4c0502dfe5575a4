#!/usr/bin/env bash
# Whole-process figures of the real program beside a bare Qt window of the same size:
# start-up to first paint, peak memory, idle wake-ups, and the X requests of a drag.
#
#   bench/process.sh [--build DIR] [--runs N] [--idle SECONDS] [--drag-steps N] [--out FILE]
#   bench/process.sh --program P --baseline B --firstpaint F [...]
#
# DIR defaults to build/release (configure and build it first). Everything runs under a
# private Xvfb with a black root, a private session bus, a trayer panel and the local
# time service (tools/time-service) on the port the build's TimeServiceBase names. When
# the kernel lets us, the script runs in a network namespace of its own, so that port is
# ours alone. Figures are medians over N runs (default 5); nothing here passes or fails
# on a figure.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/release
runs=5
idle=60
dragSteps=60
out=''
program=''
baseline=''
firstpaint=''

usage() {
  sed -n '4,5s/^#   /usage: /p' "$0" >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case $1 in
  --build) build=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --idle) idle=$2; shift 2 ;;
  --drag-steps) dragSteps=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  --program) program=$2; shift 2 ;;
  --baseline) baseline=$2; shift 2 ;;
  --firstpaint) firstpaint=$2; shift 2 ;;
  *) usage ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $idle =~ ^[1-9][0-9]*$ && $dragSteps =~ ^[1-9][0-9]*$ ]] || usage
program=${program:-$build/app/xiaoshi}
baseline=${baseline:-$build/bench/baseline/xiaoshi_baseline}
firstpaint=${firstpaint:-$build/bench/tools/xiaoshi_firstpaint}
for f in "$program" "$baseline" "$firstpaint"; do
  [[ -x $f ]] || { echo "process.sh: not built: $f" >&2; exit 1; }
done

# The port comes from the program's own fixed setting.
settings=$(dirname "$(dirname "$program")")/generated/xiaoshi/settings.h
port=8053
if [[ -f $settings ]]; then
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$settings" | head -n1 || true)
  [[ -n $base ]] && port=${base##*:}
fi

# Network and mount namespaces of our own, when we may have them: the fixed port is
# then free whatever else runs on this machine, and so are our X sockets, which other
# X servers ending elsewhere could otherwise remove from the shared /tmp/.X11-unix.
if [[ -z ${XIAOSHI_BENCH_NETNS:-} ]] && unshare --net --mount true 2>/dev/null; then
  export XIAOSHI_BENCH_NETNS=1
  exec unshare --net --mount "$0" --program "$program" --baseline "$baseline" --firstpaint "$firstpaint" \
    --runs "$runs" --idle "$idle" --drag-steps "$dragSteps" ${out:+--out "$out"}
fi
if [[ -n ${XIAOSHI_BENCH_NETNS:-} ]]; then
  ip link set lo up
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-bench.XXXXXX")
started=()
serviceUp=''
cleanup() {
  end_started
  [[ -n $serviceUp ]] && "$top/tools/time-service" stop --dir "$work/ts" >/dev/null 2>&1 || true
  [[ -n ${XIAOSHI_BENCH_KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

die() {
  echo "process.sh: $*" >&2
  exit 1
}

# now_ms and wait_for, as the end-to-end tests poll.
# shellcheck source=../tests/lib/e2e_session.sh
source "$top/tests/lib/e2e_session.sh"

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
    else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  echo "$*"
  [[ -n $out ]] && echo "$*" >>"$out"
  return 0
}

# The session around both programs, the same for each.
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run HOME=$work/home TZ=${TZ:-Asia/Shanghai}
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

fail() { die "$@"; }
start_xvfb -br

# A session bus as on a desktop; without one, the first Qt program would autolaunch a
# bus that outlives us.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
started+=($!)
wait_for 10 test -s "$work/bus" || die "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")

"$top/tools/time-service" start --port "$port" --dir "$work/ts" >/dev/null ||
  die "the time service did not start on port $port"
serviceUp=1

panel_up() { xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; }
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 30 \
  --SetDockType true --expand false >"$work/trayer.log" 2>&1 &
started+=($!)
wait_for 20 panel_up || die "trayer did not start"

# Starts a program through firstpaint; sets $pid, $window and $paintMs.
launch() {
  local line
  line=$("$firstpaint" -t 30 -l "$work/program.log" -- "$1") || {
    echo "process.sh: $1 did not paint its window" >&2
    return 1
  }
  pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
  window=$(sed -n 's/.*window=\(0x[0-9a-f]*\).*/\1/p' <<<"$line")
  paintMs=$(sed -n 's/.*paint_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  started+=("$pid")
}

gone() { ! kill -0 "$1" 2>/dev/null; }
finish() {
  kill "$1" 2>/dev/null || true
  wait_for 10 gone "$1" || kill -KILL "$1" 2>/dev/null || true
}

vmHwmKb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Context switches of every thread of a process, one "tid name voluntary nonvoluntary" a line.
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" -v name="$(tr ' ' _ <"$task/comm")" \
      '/^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
       END { print tid, name, v, n }' "$task/status"
  done
}

# Context switches a second over a stretch of $idle seconds: all of them, then the voluntary
# ones alone (a thread going to sleep, which is what a wake-up ends), then per thread.
wakeups() {
  local before after
  before=$(switches "$1")
  sleep "$idle"
  after=$(switches "$1")
  join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v s="$idle" '{ v = $6 - $3; n = $7 - $4; all += v + n; vol += v
        parts = parts sprintf(" %s=%.2f+%.2f", $2, v / s, n / s) }
      END { printf "%.2f/s, voluntary %.2f/s (per thread, voluntary+preempted:%s )\n", all / s, vol / s, parts }'
}

position() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    END { print x, y }'
}
unmapped() { xwininfo -id "$1" | grep -q 'Map State: IsUnMapped'; }
clickAt() {
  local wx wy
  read -r wx wy <<<"$(position "$1")"
  xdotool mousemove --sync $((wx + $2)) $((wy + $3)) click 1
}

report "# xiaoshi whole-process figures, $(date -u '+%Y-%m-%d %H:%M UTC')"
report "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
  "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), kernel $(uname -r)"
report "program: $program"
report "baseline: $baseline"
report "runs: $runs (medians), idle stretches: $idle s"
report ""

# --- Start-up to first paint, and peak memory -------------------------------------
# One untimed start of each first, so both find the same warm caches.
for p in "$baseline" "$program"; do
  launch "$p"
  sleep 0.5
  finish "$pid"
done
: >"$work/startup"
for ((r = 1; r <= runs; r++)); do
  for kind in baseline program; do
    launch "${!kind}"
    # Peak memory once the start-up work is over and the clock has ticked.
    sleep 1.5
    echo "$kind $paintMs $(vmHwmKb "$pid")" >>"$work/startup"
    finish "$pid"
  done
done
basePaint=$(awk '$1 == "baseline" { print $2 }' "$work/startup" | median)
progPaint=$(awk '$1 == "program" { print $2 }' "$work/startup" | median)
baseHwm=$(awk '$1 == "baseline" { print $3 }' "$work/startup" | median)
progHwm=$(awk '$1 == "program" { print $3 }' "$work/startup" | median)
report "start-up to first paint: program $progPaint ms, baseline $basePaint ms," \
  "ratio $(awk -v a="$progPaint" -v b="$basePaint" 'BEGIN { printf "%.2f", a / b }') (target <= 1.2)"
report "  program runs: $(awk '$1 == "program" { printf "%s ", $2 }' "$work/startup")ms"
report "  baseline runs: $(awk '$1 == "baseline" { printf "%s ", $2 }' "$work/startup")ms"
report "peak memory (VmHWM): program $((${progHwm%.*} / 1024)).$(((${progHwm%.*} % 1024) * 10 / 1024)) MiB," \
  "baseline $((${baseHwm%.*} / 1024)).$(((${baseHwm%.*} % 1024) * 10 / 1024)) MiB," \
  "difference $(awk -v a="$progHwm" -v b="$baseHwm" 'BEGIN { printf "%.1f", (a - b) / 1024 }') MiB (target <= 3)"
report "  the four requests at each program start: $(grep -c 'GET /time/' "$work/ts/access.log" || true)" \
  "requests over $((runs + 1)) starts"

# --- Idle wake-ups, shown and hidden ----------------------------------------------
# Both run side by side, so the two stretches take the time of one.
launch "$program"
progPid=$pid progWindow=$window
launch "$baseline"
basePid=$pid baseWindow=$window
# Both open at the same default place; the bare one steps aside.
xdotool windowmove --sync "$baseWindow" 400 300 || true
sleep 2
wakeups "$progPid" >"$work/prog-shown" &
w1=$!
wakeups "$basePid" >"$work/base-shown" &
wait $w1 $!
# The program hides through its own minimise button; the bare window is unmapped from outside.
clickAt "$progWindow" 281 9
xdotool windowunmap --sync "$baseWindow"
wait_for 10 unmapped "$progWindow" || die "the minimise button did not hide the program"
sleep 2
wakeups "$progPid" >"$work/prog-hidden" &
w1=$!
wakeups "$basePid" >"$work/base-hidden" &
wait $w1 $!
report ""
report "idle wake-ups (context switches of all threads over $idle s; target <= 1/s):"
report "  shown:  program $(cat "$work/prog-shown")"
report "          baseline $(cat "$work/base-shown")"
report "  hidden: program $(cat "$work/prog-hidden")"
report "          baseline $(cat "$work/base-hidden")"
finish "$progPid"
finish "$basePid"

# --- The X requests of a drag -----------------------------------------------------
# xtrace sits between the program and the server and logs every request; the drag is
# the stretch between the ButtonPress and the ButtonRelease that reach the program.
fake=$((${DISPLAY#:} + 1))
while [[ -e /tmp/.X11-unix/X$fake || -e /tmp/.X$fake-lock ]]; do fake=$((fake + 1)); done
xtrace -n -d "$DISPLAY" -D ":$fake" -o "$work/xtrace.log" -k >"$work/xtrace.out" 2>&1 &
started+=($!)
wait_for 10 test -e "/tmp/.X11-unix/X$fake" || die "xtrace did not start"
DISPLAY=:$fake launch "$program" || die "no window through xtrace on :$fake: $(head -c 600 "$work/xtrace.out")"
dragPid=$pid dragWindow=$window
sleep 1
kill -0 "$dragPid" 2>/dev/null || die "the program ended under xtrace: $(tail -n 5 "$work/program.log")"
xdotool windowmove --sync "$dragWindow" 200 150 || true
sleep 0.5
read -r wx wy <<<"$(position "$dragWindow")"
xdotool mousemove --sync $((wx + 150)) $((wy + 12))
xdotool mousedown 1
for ((s = 1; s <= dragSteps; s++)); do
  xdotool mousemove $((wx + 150 + 3 * s)) $((wy + 12 + s))
  sleep 0.02
done
sleep 0.2
xdotool mouseup 1
sleep 0.5
finish "$dragPid"
awk '
  /:>:.* Event .*ButtonPress\(/ { if (!seen) on = 1; seen = 1; next }
  /:>:.* Event .*ButtonRelease\(/ { on = 0 }
  on && /:<:[0-9a-f]+: *[0-9]+: / && match($0, /Request\([0-9,]+\): [A-Za-z]+/) {
    name = substr($0, RSTART, RLENGTH); sub(/.*: /, "", name)
    # Each pointer query begins a tick; what follows up to the next one belongs to it.
    if (name == "QueryPointer") { ticks++; moved[ticks] = 0 }
    if (ticks == 0) next
    if (name == "ConfigureWindow") moved[ticks]++
    req[ticks, name]++; names[name] = 1
  }
  END {
    if (ticks == 0) { print "  no pointer query seen during the drag"; exit }
    for (t = 1; t <= ticks; t++) {
      if (moved[t]) movingTicks++
      for (name in names) total[name] += req[t, name]
      if (!moved[t]) for (name in names) if (name != "QueryPointer") stillExtra += req[t, name]
    }
    printf "  ticks (pointer queries): %d, of which moved the window: %d\n", ticks, movingTicks
    printf "  pointer queries per tick: %.2f\n", total["QueryPointer"] / ticks
    if (movingTicks == 0) exit
    line = ""
    for (name in names) if (name != "QueryPointer") line = line sprintf(" %s=%.2f", name, total[name] / movingTicks)
    printf "  all other requests of the drag, per moving tick:%s\n", line
    printf "  (of these, %d were sent in ticks that did not move the window: the answers to the moves)\n", stillExtra
  }' "$work/xtrace.log" >"$work/drag"
report ""
report "drag (X requests the program sent while the button was held, through xtrace; $dragSteps pointer steps of 20 ms):"
while IFS= read -r line; do report "$line"; done <"$work/drag"
