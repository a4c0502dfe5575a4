#!/usr/bin/env bash
# Whole-process figures of the real program beside baselines built in the same tree:
# start-up to first paint, peak memory, shared libraries, idle wake-ups and CPU, and the
# X requests of a drag; and the phases of the start-up of each Qt program.
#
#   bench/process.sh [--build DIR] [--runs N] [--idle SECONDS] [--settle SECONDS] [--drag-steps N] [--stamps N] [--scale F] [--out FILE]
#   bench/process.sh --program P --firstpaint F --baseline NAME=PATH... [...]
#
# DIR defaults to build/release (configure and build it first); from it come the program
# and the baselines of bench/baseline: bare (B1, a bare Qt window), label (B2, the same with
# one label of the display line's text and a 1 s timer), network (B3', B2 with two Qt
# Network GETs) and xft (B4, Xlib and Xft: the floor). Further ones, given as NAME=PATH,
# are measured alike; each baseline is given the service's address as its one argument.
# Everything runs under a private Xvfb with a black root, a private session bus, a trayer
# panel and the local time service (tools/time-service) on the port the build's
# TimeServiceBase names. When the kernel lets us, the script runs in a network namespace of
# its own, so that port is ours alone. The start-up figures are medians over N rounds
# (default 5), each round starting every program once in turn, and ratios against the
# label window (B2) are taken in this one run; nothing here passes or fails on a figure.
# The shared objects are counted twice: when firstpaint sees the first paint (the program
# held meanwhile, though what it loads at once after the paint may be in by then) and 1.5 s
# later. With --stamps N (default 5; 0 for none), N more rounds start every program with
# bench/tools/phase_stamps preloaded, apart from the timed rounds, and report when each
# phase of their start-up began and ended, and the shared objects mapped when the first
# frame left the program, which nothing after the paint can reach. With --scale F (default 1)
# every Qt program runs with QT_SCALE_FACTOR=F, on a screen that much larger, and the script's
# clicks, moves and watched box are scaled to match. With --settle S (default 2) the idle
# stretches begin S seconds after the programs start: past 60, the program's first minute of
# probing the service is over, and the shown stretch sees the clock as it runs from then on.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/release
runs=5
idle=60
settle=2
dragSteps=60
stampRounds=5
scale=1
out=''
program=''
firstpaint=''
given=()

usage() {
  sed -n '5,6s/^#   /usage: /p' "$0" >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case $1 in
  --build) build=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --stamps) stampRounds=$2; shift 2 ;;
  --idle) idle=$2; shift 2 ;;
  --settle) settle=$2; shift 2 ;;
  --drag-steps) dragSteps=$2; shift 2 ;;
  --scale) scale=$2; shift 2 ;;
  --out) out=$2; shift 2 ;;
  --program) program=$2; shift 2 ;;
  --firstpaint) firstpaint=$2; shift 2 ;;
  --baseline) [[ $2 =~ ^[a-z0-9_]+=. ]] || usage; given+=("$2"); shift 2 ;;
  *) usage ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $idle =~ ^[1-9][0-9]*$ && $settle =~ ^[0-9]+$ &&
  $dragSteps =~ ^[1-9][0-9]*$ &&
  $stampRounds =~ ^[0-9]+$ && $scale =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
program=${program:-$build/app/xiaoshi}
firstpaint=${firstpaint:-$build/bench/tools/xiaoshi_firstpaint}
if [[ ${#given[@]} -eq 0 ]]; then
  for name in bare label network xft; do
    file=$build/bench/baseline/xiaoshi_baseline_$name
    [[ $name == bare ]] && file=$build/bench/baseline/xiaoshi_baseline
    [[ -x $file ]] && given+=("$name=$file")
  done
fi
names=()
declare -A path
for entry in "${given[@]}"; do
  names+=("${entry%%=*}")
  path[${entry%%=*}]=${entry#*=}
done
for f in "$program" "$firstpaint" "${path[@]}"; do
  [[ -x $f ]] || { echo "process.sh: not built: $f" >&2; exit 1; }
done
# The figures are given against B2 when it is there, else against the first baseline.
reference=${names[0]:-}
[[ -n ${path[label]:-} ]] && reference=label

# The port comes from the program's own fixed setting.
settings=$(dirname "$(dirname "$program")")/generated/xiaoshi/settings.h
port=8053
if [[ -f $settings ]]; then
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$settings" | head -n1 || true)
  [[ -n $base ]] && port=${base##*:}
fi
service=http://127.0.0.1:$port

# Network and mount namespaces of our own, when we may have them: the fixed port is
# then free whatever else runs on this machine, and so are our X sockets, which other
# X servers ending elsewhere could otherwise remove from the shared /tmp/.X11-unix.
if [[ -z ${XIAOSHI_BENCH_NETNS:-} ]] && unshare --net --mount true 2>/dev/null; then
  export XIAOSHI_BENCH_NETNS=1
  again=(--program "$program" --firstpaint "$firstpaint" --runs "$runs" --idle "$idle"
    --settle "$settle"
    --drag-steps "$dragSteps" --stamps "$stampRounds" --scale "$scale")
  for entry in "${given[@]}"; do again+=(--baseline "$entry"); done
  exec unshare --net --mount "$0" "${again[@]}" ${out:+--out "$out"}
fi
if [[ -n ${XIAOSHI_BENCH_NETNS:-} ]]; then
  ip link set lo up
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

# The end-to-end tests' library: the work folder, the X server, the session bus, the trayer
# panel, the time service and the windows, as the tests have them.
# shellcheck source=../tests/lib/e2e.sh
source "$top/tests/lib/e2e.sh"
make_work bench
keep_work=${XIAOSHI_BENCH_KEEP:-}
trap "exit 1" INT TERM

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
    else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  echo "$*"
  [[ -n $out ]] && echo "$*" >>"$out"
  return 0
}

# A length in the window's own pixels as the screen shows it at the scale.
scaled() { awk -v f="$scale" -v v="$1" 'BEGIN { printf "%d", v * f + 0.5 }'; }

# The session around every program, the same for each.
setup_session
export TZ=${TZ:-Asia/Shanghai}
if [[ $(scaled 1000) == 1000 ]]; then
  unset QT_SCALE_FACTOR
else
  export QT_SCALE_FACTOR=$scale
  xvfb_screen="$(scaled 1280)x$(scaled 1024)x24"
fi
start_xvfb -br

# A session bus as on a desktop; without one, the first Qt program would autolaunch a
# bus that outlives us.
start_session_bus

TimeService=$top/tools/time-service
start_service
start_trayer

# The command line of a kind: the program, or a baseline given the service's address.
commandOf() {
  if [[ $1 == program ]]; then echo "$program"; else echo "${path[$1]} $service"; fi
}

launchPrefix=()
# Starts a kind through firstpaint; sets $pid, $window and $paintMs, and with a box as the
# third argument $updateMs, the first change of that box after the first paint (-1 if none
# came within 2 s of it).
launch() {
  local line cmd run="$work/run/$1"
  read -r -a cmd <<<"$(commandOf "$1")"
  # A runtime folder for each kind: two builds of the program side by side are two programs,
  # not a second start of one.
  mkdir -p "$run" && chmod 700 "$run"
  line=$(XDG_RUNTIME_DIR=$run "$firstpaint" -t "${2:-30}" -l "$work/program.log" ${3:+-u "$3"} -- \
    ${launchPrefix[@]+"${launchPrefix[@]}"} "${cmd[@]}") || {
    echo "process.sh: $1 did not paint its window" >&2
    return 1
  }
  pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
  window=$(sed -n 's/.*window=\(0x[0-9a-f]*\).*/\1/p' <<<"$line")
  paintMs=$(sed -n 's/.*paint_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  libsAtPaint=$(sed -n 's/.*libs=\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$line")
  updateMs=$(sed -n 's/.*update_ms=\(-\{0,1\}[0-9.]*\).*/\1/p' <<<"$line")
  started+=("$pid")
}

# Whether a started program has ended. firstpaint started it and is gone, so it is no child
# of ours to wait for, and whoever took it on may reap it only later (the machine's first
# process here, some 1.5 s later): a zombie has ended too.
program_ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*)}
  [[ $stat == " Z "* ]]
}

finish() {
  kill "$1" 2>/dev/null || true
  wait_for 10 program_ended "$1" || kill -KILL "$1" 2>/dev/null || true
}

vmHwmKb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
# Shared objects mapped into the process, plug-ins included.
libraries() { awk '$6 ~ /\.so(\.|$)/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l; }
# CPU time of the process's threads so far, in nanoseconds (the scheduler's own count,
# finer than the clock ticks of /proc/PID/stat).
cpuNs() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns }'; }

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
# ones alone (a thread going to sleep, which is what a wake-up ends), then per thread; and
# the CPU time a second.
wakeups() {
  local before after cpu0 cpu1
  before=$(switches "$1")
  cpu0=$(cpuNs "$1")
  sleep "$idle"
  after=$(switches "$1")
  cpu1=$(cpuNs "$1")
  join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v s="$idle" -v cpu=$((cpu1 - cpu0)) '{ v = $6 - $3; n = $7 - $4; all += v + n; vol += v
        parts = parts sprintf(" %s=%.2f+%.2f", $2, v / s, n / s) }
      END { printf "%.2f/s, voluntary %.2f/s, CPU %.3f ms/s (per thread, voluntary+preempted:%s )\n",
              all / s, vol / s, cpu / 1e6 / s, parts }'
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

report "# xiaoshi whole-process figures, $(date -u '+%Y-%m-%d %H:%M UTC')"
report "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
  "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), kernel $(uname -r)," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
report "program: $program"
for name in "${names[@]}"; do report "baseline $name: ${path[$name]}"; done
report "rounds: $runs (medians), idle stretches: $idle s from $settle s after the start, scale: $scale"
report ""

# --- Start-up to first paint, peak memory, shared libraries -----------------------
kinds=(program "${names[@]}")
# Where the fetched date appears: the display line's first line, right of its "北京时间："
# (five 16 px characters from x 32). While the window says it is fetching, that line holds
# the prefix alone and the note goes below it, so the first change here is the answer and
# not the note. The baselines draw their line in the same place.
lineBox=$(scaled 112),$(scaled 32),$(scaled 121),$(scaled 16)
# One untimed start of each first, so all find the same warm caches.
for kind in "${kinds[@]}"; do
  launch "$kind"
  sleep 0.5
  finish "$pid"
done
: >"$work/startup"
for ((r = 1; r <= runs; r++)); do
  for kind in "${kinds[@]}"; do
    # The program, and any other build of it, shows the fetched time in the display line.
    case $kind in
    program | network* | curl*) launch "$kind" 30 "$lineBox" ;;
    *) if [[ ${path[$kind]} == */xiaoshi ]]; then launch "$kind" 30 "$lineBox"; else launch "$kind"; fi ;;
    esac
    # Peak memory once the start-up work is over and the clock has ticked.
    sleep 1.5
    echo "$kind $paintMs $(vmHwmKb "$pid") $(libraries "$pid") $libsAtPaint ${updateMs:-}" >>"$work/startup"
    finish "$pid"
  done
done
column() { awk -v k="$1" -v c="$2" '$1 == k { print $c }' "$work/startup" | median; }
refPaint=$(column "$reference" 2)
refHwm=$(column "$reference" 3)
report "start-up, medians of $runs rounds; ratios and differences against $reference:"
report "  kind      first paint   ratio   time shown   peak RSS    diff       shared objects at paint / +1.5 s"
for kind in "${kinds[@]}"; do
  paint=$(column "$kind" 2)
  hwm=$(column "$kind" 3)
  libs=$(column "$kind" 4)
  libsAtPaint=$(column "$kind" 5)
  # A change more than 0.9 s after the first paint is the clock's tick: the first paint
  # showed the fetched time already.
  shown=$(awk -v k="$kind" '$1 == k && $6 != "" { print ($6 >= 0 && $6 - $2 < 900) ? $6 : $2 }' \
    "$work/startup" | median)
  [[ $shown == nan ]] && shown=''
  report "$(printf '  %-9s %7.1f ms  %6.2f   %10s   %5s MiB  %+5.1f MiB  %s / %s' "$kind" "$paint" \
    "$(awk -v a="$paint" -v b="$refPaint" 'BEGIN { print a / b }')" "${shown:+$shown ms}" \
    "$(mib "$hwm")" "$(awk -v a="$hwm" -v b="$refHwm" 'BEGIN { print (a - b) / 1024 }')" \
    "$libsAtPaint" "$libs")"
done
for kind in "${kinds[@]}"; do
  report "  $kind runs (paint ms): $(awk -v k="$kind" '$1 == k { printf "%s ", $2 }' "$work/startup")"
done
report "  the four requests at each program start: $(grep -c 'GET /time/' "$work/service/access.log" || true)" \
  "requests over $((runs + 1)) program starts and $((runs + 1)) of each baseline"

# --- The phases of start-up --------------------------------------------------------
# Apart from the timed rounds: the preloaded stamps cost a little of their own.
stamps=$(dirname "$firstpaint")/libxiaoshi_phase_stamps.so
stampKinds=("${kinds[@]}")
if ((stampRounds > 0)) && [[ -f $stamps ]]; then
  : >"$work/phases"
  for ((r = 1; r <= stampRounds; r++)); do
    for kind in "${stampKinds[@]}"; do
      : >"$work/stamps"
      # Through env, so the stamps go into the program alone, not into firstpaint.
      launchPrefix=(env "XIAOSHI_BENCH_STAMPS=$work/stamps" "LD_PRELOAD=$stamps")
      launch "$kind" || continue
      launchPrefix=()
      sleep 0.5
      finish "$pid"
      # Each phase from its first call's begin to its last call's end, and the first paint.
      awk -v k="$kind" -v paint="$paintMs" '
        !($1 in begin) { begin[$1] = $2; order[++n] = $1 } { end[$1] = $3 }
        END { for (i = 1; i <= n; i++) print k, order[i], begin[order[i]], end[order[i]]
              print k, "first-paint", paint, paint }' "$work/stamps" >>"$work/phases"
    done
  done
  launchPrefix=()
  report ""
  report "start-up phases, ms from the start, medians of $stampRounds rounds with the stamps preloaded (begin - end):"
  for kind in "${stampKinds[@]}"; do
    line=""
    for phase in main QApplication fonts pictures show first-frame first-paint; do
      b=$(awk -v k="$kind" -v p="$phase" '$1 == k && $2 == p { print $3 }' "$work/phases" | median)
      e=$(awk -v k="$kind" -v p="$phase" '$1 == k && $2 == p { print $4 }' "$work/phases" | median)
      [[ $b == nan ]] && continue
      if [[ $b == "$e" ]]; then line+=" $phase $b;"; else line+=" $phase $b-$e;"; fi
    done
    libs=$(awk -v k="$kind" '$1 == k && $2 == "libs" { print $3 }' "$work/phases" | median)
    [[ $libs != nan ]] && line+=" shared objects at the first frame $libs"
    report "  $(printf '%-9s' "$kind")$line"
  done
fi

# --- Idle wake-ups and CPU, shown and hidden --------------------------------------
# All run side by side, so the stretches take the time of one. Each new window opens at
# the default place, so the one before steps aside first.
declare -A pidOf windowOf
slot=0
for kind in "${kinds[@]}"; do
  launch "$kind"
  pidOf[$kind]=$pid windowOf[$kind]=$window
  slot=$((slot + 1))
  xdotool windowmove --sync "$window" 0 "$(scaled $((100 * slot)))" || true
done
sleep "$settle"
# Only the measuring jobs are waited for, not the session's helpers.
measuring=()
for kind in "${kinds[@]}"; do
  wakeups "${pidOf[$kind]}" >"$work/$kind-shown" &
  measuring+=("$!")
done
wait "${measuring[@]}"
# The program hides through its own minimise button; the others are unmapped from outside.
window=${windowOf[program]}
click_window "$(scaled 281)" "$(scaled 9)"
for name in "${names[@]}"; do xdotool windowunmap --sync "${windowOf[$name]}"; done
wait_for 10 window_unmapped || fail "the minimise button did not hide the program"
sleep 2
measuring=()
for kind in "${kinds[@]}"; do
  wakeups "${pidOf[$kind]}" >"$work/$kind-hidden" &
  measuring+=("$!")
done
wait "${measuring[@]}"
report ""
report "idle wake-ups and CPU (context switches of all threads over $idle s):"
for kind in "${kinds[@]}"; do
  report "  shown:  $(printf '%-9s' "$kind") $(cat "$work/$kind-shown")"
done
for kind in "${kinds[@]}"; do
  report "  hidden: $(printf '%-9s' "$kind") $(cat "$work/$kind-hidden")"
done
for kind in "${kinds[@]}"; do finish "${pidOf[$kind]}"; done

# --- The X requests of a drag -----------------------------------------------------
# xtrace sits between the program and the server and logs every request; the drag is
# the stretch between the ButtonPress and the ButtonRelease that reach the program.
fake=$((${DISPLAY#:} + 1))
while [[ -e /tmp/.X11-unix/X$fake || -e /tmp/.X$fake-lock ]]; do fake=$((fake + 1)); done
xtrace -n -d "$DISPLAY" -D ":$fake" -o "$work/xtrace.log" -k >"$work/xtrace.out" 2>&1 &
started+=("$!")
wait_for 10 test -e "/tmp/.X11-unix/X$fake" || fail "xtrace did not start"
DISPLAY=:$fake launch program || fail "no window through xtrace on :$fake: $(head -c 600 "$work/xtrace.out")"
dragPid=$pid dragWindow=$window
sleep 1
program_ended "$dragPid" && fail "the program ended under xtrace: $(tail -n 5 "$work/program.log")"
xdotool windowmove --sync "$dragWindow" 200 150 || true
sleep 0.5
read -r wx wy <<<"$(window_position "$dragWindow")"
xdotool mousemove --sync $((wx + $(scaled 150))) $((wy + $(scaled 12)))
xdotool mousedown 1
for ((s = 1; s <= dragSteps; s++)); do
  xdotool mousemove $((wx + $(scaled 150) + 3 * s)) $((wy + $(scaled 12) + s))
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
