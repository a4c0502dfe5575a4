#!/usr/bin/env bash
# The real program under Xvfb for a while, against a working time service, with
# a calibrate click between samples: its resident memory must not grow.
# Samples VmRSS from /proc every INTERVAL seconds after a warm-up.
# Usage: memory_run.sh PROGRAM TIME_SERVICE_BASE [--seconds N] [--interval S] [--limit-kib K]
#                      [--clicks-per-sample C]
# With --clicks-per-sample 0 the program only ticks.
Program=$1
Base=$2
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
# In a network namespace of its own the service's fixed port is ours alone; without one the
# test's lock has to do.
enter_own_network "no network namespace here; the time service port is shared" "$@"
make_work rel
shift 2

seconds=600
interval=10
limit_kib=1024
clicks=1
while (($#)); do
  case "$1" in
  --seconds) seconds=$2; shift 2 ;;
  --interval) interval=$2; shift 2 ;;
  --limit-kib) limit_kib=$2; shift 2 ;;
  --clicks-per-sample) clicks=$2; shift 2 ;;
  *) fail "unknown argument $1" ;;
  esac
done

fault_server_port "$Base"

# A sanitizer build keeps freed memory in quarantine, which would look like growth.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0

setup_session
start_xvfb
start_mock_clock
start_fault_server good

start_program
wait_for 30 find_window_once || fail "the window did not show"
# Clicks are ignored while the start-up requests are out.
startup_done() { [[ -f $work/requests ]] && (($(grep -c . "$work/requests") >= 4)); }
wait_for 30 startup_done || fail "the start-up requests did not arrive"
sleep 0.3
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }

# One calibration: click, the confirmation, close it.
calibrate() {
  click_window 292 48
  wait_for 20 find_box_once "$Confirmation" || fail "no confirmation after a calibrate click"
  try_close_box "$Confirmation" || fail "the confirmation did not close"
}

# Warm-up: the first calibrations load D-Bus, fonts and the box's widgets.
for _ in 1 2 3; do calibrate; done
sleep "$interval"

samples=()
t0=$(now_ms)
while :; do
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
  samples+=("$(rss_kib)")
  echo "t=$((($(now_ms) - t0) / 1000)) s VmRSS ${samples[-1]} KiB"
  (($(now_ms) - t0 >= seconds * 1000)) && break
  for ((c = 0; c < clicks; c++)); do calibrate; done
  sleep "$interval"
done

first=${samples[0]}
last=${samples[-1]}
max=$first
for s in "${samples[@]}"; do ((s > max)) && max=$s; done
growth=$((last - first))
echo "samples ${#samples[@]}, every ${interval} s over ${seconds} s, $clicks calibrations between" \
  "samples: first ${first} KiB," \
  "last ${last} KiB, highest ${max} KiB, growth ${growth} KiB (limit ${limit_kib} KiB)"
((growth <= limit_kib)) || fail "resident memory grew by ${growth} KiB"
