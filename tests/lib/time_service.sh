# The time service of the end-to-end library: the build's address, the development service
# (tools/time-service) there, the start-up requests it takes, and the fault server. Sourced,
# not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# The tests' own time service in Python (fault, offset, padded and fixture modes).
test_service_py=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/test_time_service.py

# base_port BASE: sets $port to the port of the build's TimeServiceBase. The test can start
# a service only at a plain http address on this machine; for any other it is skipped (77).
base_port() {
  if [[ $1 =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?$ ]]; then
    port=${BASH_REMATCH[3]:-80}
  else
    echo "SKIP: TimeServiceBase $1 is not a plain http address on this machine"
    exit 77
  fi
}

# start_service [DATE TIME [DELAY]]: the development service ($TimeService) on $port, its prefix
# $work/service: on the clock (Beijing time), or with the fixed texts DATE and TIME, each answer
# DELAY seconds after its request when given.
# shellcheck disable=SC2120 # the scripts give DATE and TIME
start_service() {
  "${TimeService:?the time service tool is not known}" start --dir "$work/service" --port "$port" \
    ${1+--date "$1" --time "$2"} ${3:+--delay "$3"} >"$work/service.out" 2>&1 ||
    fail "the time service did not start: $(cat "$work/service.out")"
  service_up=1
}

stop_service() {
  [[ -n ${service_up:-} ]] && "$TimeService" stop --dir "$work/service" >/dev/null 2>&1 || true
  service_up=''
}

# The service at the build's address, for a test that runs in a network of its own:
# XIAOSHI_TIME_SERVICE_BASE and XIAOSHI_TIME_SERVICE_TOOL say where and with what. Without the
# network or the tool no service is started; a second call starts none either.
start_build_service() {
  [[ -z ${service_tried:-} ]] || return 0
  service_tried=1
  [[ -n ${XIAOSHI_TEST_NETNS:-} && -n ${XIAOSHI_TIME_SERVICE_TOOL:-} ]] || return 0
  local base=${XIAOSHI_TIME_SERVICE_BASE:-}
  if [[ $base =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?$ ]]; then
    port=${BASH_REMATCH[3]:-80}
  else
    echo "note: the time service at $base is not one this test can start" >&2
    return 0
  fi
  TimeService=$XIAOSHI_TIME_SERVICE_TOOL
  start_service
}

# "METHOD PATH STATUS" lines, one a request the development service took.
service_requests() { cat "$work/service/access.log" 2>/dev/null || true; }

# The access log of the development service this test started; fails when it started none.
startup_request_log() {
  [[ -n ${service_up:-} ]] && echo "$work/service/access.log"
}

# Whether the service this test started has taken the four start-up requests; at once true when
# it started none.
startup_requests_done() {
  local log
  log=$(startup_request_log) || return 0
  log_has_startup_requests "$log"
}

# wait_for_startup_requests LOG: waits until the service whose access log is LOG has taken the
# four start-up requests.
wait_for_startup_requests() {
  wait_for 60 log_has_startup_requests "$1" || fail "the start-up requests did not arrive"
}

# Whether the access log LOG holds the four start-up requests; a moment more for the answers.
log_has_startup_requests() { [[ -f $1 ]] && (($(grep -c . "$1") >= 4)) && sleep 0.3; }

# The time service tells the system clock's time in TZ. Shanghai's, unless its midnight is
# near: the display keeps its start-up date, so the test stays clear of a change of day.
pick_zone() {
  local hm
  hm=$(TZ=Asia/Shanghai date +%H%M)
  if ((10#$hm >= 2350 || 10#$hm < 10)); then export TZ=UTC; else export TZ=Asia/Shanghai; fi
}

# fault_server_port BASE: sets $port. The fault server listens on 127.0.0.1 only, so the build's
# address must name it with a port; any other skips the test (77).
fault_server_port() {
  if [[ $1 =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
    port=${BASH_REMATCH[1]}
  else
    echo "SKIP: TimeServiceBase $1 is not http://127.0.0.1:PORT"
    exit 77
  fi
}

# start_fault_server FAULT [OPTIONS...]: the test time service with one fault (and its further
# options) on $port; every request it takes goes to $work/requests.
fault_server_pid=''
start_fault_server() {
  rm -f "$work/ready"
  : >"$work/requests"
  python3 "$test_service_py" --mode "fault-$1" "${@:2}" --port "$port" \
    --ready "$work/ready" --log "$work/requests" >"$work/server.log" 2>&1 &
  fault_server_pid=$!
  started+=("$fault_server_pid")
  wait_for 10 test -s "$work/ready" || fail "the fault server did not start: $(cat "$work/server.log")"
}

stop_fault_server() {
  if [[ -n $fault_server_pid ]]; then
    kill "$fault_server_pid" 2>/dev/null || true
    wait "$fault_server_pid" 2>/dev/null || true
    fault_server_pid=''
  fi
}

# How many requests the fault server took, and how many of its answers are over.
requests_taken() { grep -c '^GET ' "$work/requests" || true; }
answers_ended() { grep -c '^END ' "$work/requests" || true; }
