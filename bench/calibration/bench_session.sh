# What the calibration benches share before their runs: namespaces of their own, the end-to-end
# tests' library, the work folder and the report.
#   source bench_session.sh NAME ARG...  (with top and out set; ARG... are the script's options,
#   given again when it starts over in its namespaces)
# shellcheck shell=bash
bench_name=$1
shift

# Our own network and mount namespaces where we may: the fixed port and our X sockets are
# then ours alone.
if [[ -z ${XIAOSHI_BENCH_NETNS:-} ]] && unshare --net --mount true 2>/dev/null; then
  export XIAOSHI_BENCH_NETNS=1
  exec unshare --net --mount "$0" "$@"
fi
if [[ -n ${XIAOSHI_BENCH_NETNS:-} ]]; then
  ip link set lo up
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

# The end-to-end tests' library: the work folder, the X server, the buses, the mock clock, the
# simulated time and the program's window, as the tests have them.
# shellcheck source=../../tests/lib/e2e.sh
source "${top:?}/tests/lib/e2e.sh"
make_work "$bench_name"
keep_work=${XIAOSHI_BENCH_KEEP:-}
trap "exit 1" INT TERM

report() {
  echo "$*"
  [[ -n $out ]] && echo "$*" >>"$out"
  return 0
}
