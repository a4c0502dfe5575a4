# The base of the end-to-end library: a network of the test's own, polling, the work folder
# with the helpers started in it, and how a script fails. Sourced, not run; it only defines
# functions, so every part of the library sources it.
# shellcheck shell=bash

# enter_own_network NOTE ARGS...: runs the calling script again with ARGS in a network namespace
# of its own, so the build's fixed service port is surely free and no other test's program can
# reach this test's service. Where none can be made, says NOTE (if any) and goes on here.
# Called before the work folder is made: the first run of the script leaves at once.
enter_own_network() {
  local note=$1 ns
  shift
  if [[ -z ${XIAOSHI_TEST_NETNS:-} ]]; then
    if [[ $(id -u) -eq 0 ]]; then ns=(unshare --net); else ns=(unshare --map-root-user --net); fi
    if "${ns[@]}" true 2>/dev/null; then
      XIAOSHI_TEST_NETNS=1 exec "${ns[@]}" "$0" "$@"
    fi
    [[ -z $note ]] || echo "note: $note" >&2
  else
    ip link set lo up
  fi
}

# Milliseconds since the epoch.
now_ms() {
  local t=${EPOCHREALTIME/./}
  echo $((t / 1000))
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds or the time is up.
wait_for() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# holds_for MILLISECONDS COMMAND...: checks COMMAND keeps succeeding the whole time. For
# "nothing happens" checks, which no event can end early.
holds_for() {
  local deadline=$(($(now_ms) + $1))
  shift
  while (($(now_ms) < deadline)); do
    "$@" || return 1
    sleep 0.05
  done
}

# Whether the process PID has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

# make_work NAME: the test's own folder, $work, and $started, the ids of the helper processes
# started in it; both go when the script exits. With $keep_work set the folder stays.
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-$1.XXXXXX")
  log_dir=$work
  started=()
  trap cleanup EXIT
}

# Ends the helper processes in $started by their own ids, the last started first. A stopped
# process takes no TERM until it runs again, so each is let go on first.
end_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill -CONT "${started[i]}" 2>/dev/null || true
    kill "${started[i]}" 2>/dev/null || true
  done
  for i in "${started[@]}"; do
    wait "$i" 2>/dev/null || true
  done
}

# What the EXIT trap runs: the time service stopped (tests/lib/time_service.sh), the helpers
# ended, the work folder removed.
cleanup() {
  if declare -F stop_service >/dev/null; then stop_service; fi
  end_started
  [[ -n ${keep_work:-} ]] || rm -rf "$work"
}

# fail MESSAGE: says why the test failed, with the end of each log in the work folder and the
# program's whole output, and ends the script with 1.
fail() {
  local log
  echo "FAIL: $*" >&2
  if [[ -n ${log_dir:-} ]]; then
    for log in "$log_dir"/*.log "$log_dir"/*.err "$log_dir"/*/*.log; do
      [[ -s $log && $log != "$log_dir/program.log" ]] || continue
      echo "--- ${log#"$log_dir"/}" >&2
      tail -n 20 "$log" >&2
    done
    if [[ -s $log_dir/program.log ]]; then
      echo "--- program output" >&2
      cat "$log_dir/program.log" >&2
    fi
  fi
  exit 1
}
