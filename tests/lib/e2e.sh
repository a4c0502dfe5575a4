# The end-to-end library: what the scripts that run the real program (and the benchmarks that
# time it) share. Sourced, not run: it defines functions and texts and starts nothing, so a
# script sources it first, then goes into a network of its own (enter_own_network,
# enter_service_test, enter_desktop_test) and makes its work folder (make_work). Its parts, by
# concern:
#   core.sh          the network of the test's own, polling, the work folder and its helper
#                    processes, failing
#   display.sh       the X server, openbox, the trayer panel and its icon, the pointer, pings
#   session_bus.sh   a private session bus
#   clock_mock.sh    a private system bus with the mock timedated, and what it was asked
#   time_service.sh  the build's service address, the development service, the fault server
#   program.sh       the program's texts, its session, start, main window and boxes
#   box_log.sh       what the program's boxes say, through the build's box log
#   clock_shift.sh   simulated running and suspends through the clock-shift shim
#   edge.sh          a service whose second turns at a known fraction of this machine's,
#                    the observer of the line's changes and the clock's writes, the errors
# wine.sh sources this for the Windows program under Wine. ShellCheck follows the parts from
# the top of the tree, as tools/lint runs it.
# shellcheck shell=bash
set -euo pipefail

e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/lib/core.sh
source "$e2e_lib/core.sh"
# shellcheck source=tests/lib/display.sh
source "$e2e_lib/display.sh"
# shellcheck source=tests/lib/session_bus.sh
source "$e2e_lib/session_bus.sh"
# shellcheck source=tests/lib/clock_mock.sh
source "$e2e_lib/clock_mock.sh"
# shellcheck source=tests/lib/time_service.sh
source "$e2e_lib/time_service.sh"
# shellcheck source=tests/lib/program.sh
source "$e2e_lib/program.sh"
# shellcheck source=tests/lib/box_log.sh
source "$e2e_lib/box_log.sh"
# shellcheck source=tests/lib/clock_shift.sh
source "$e2e_lib/clock_shift.sh"
# shellcheck source=tests/lib/edge.sh
source "$e2e_lib/edge.sh"

# enter_service_test ARGS...: the start of a script that runs the real program against a
# service at the build's TimeServiceBase, called with the script's own arguments PROGRAM
# TIME_SERVICE_BASE TIME_SERVICE_TOOL. Sets $Program, $Base, $TimeService and $port, then goes
# into a network of the test's own.
enter_service_test() {
  [[ $# -eq 3 ]] || {
    echo "usage: $0 PROGRAM TIME_SERVICE_BASE TIME_SERVICE_TOOL" >&2
    exit 2
  }
  Program=$1 Base=$2 TimeService=$3
  base_port "$Base"
  enter_own_network "no network namespace here; the service shares this machine's loopback" "$@"
}

# enter_desktop_test ARGS...: the start of a script that runs the program on a desktop of its
# own, called with the script's own arguments. The program asks the time service at the build's
# fixed address: the test runs in a network namespace of its own where it can, so its program
# reaches only the service this test starts (start_build_service), and never another test's.
enter_desktop_test() {
  enter_own_network "no network namespace here; the time service is not started" "$@"
  make_work e2e
}
