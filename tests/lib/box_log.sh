# The box log in the end-to-end library: the build's xiaoshi_box_log loaded into the program
# writes what each of its boxes says, so the checks read a box's words. Sourced, not run.
# shellcheck shell=bash
# shellcheck source=tests/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"

# What the boxes about the clock service say.
# shellcheck disable=SC2034 # for the scripts' own checks
readonly NoAnswerText='系统时间服务未应答，无法确认系统时间是否已更改。' \
  UnavailableText='系统时间服务不可用，系统时间未更改。' \
  BusyText='系统时间服务正忙于上一次请求，系统时间未更改。请稍后再试。'

# start_program_logging_boxes: start_program with the box log loaded; each box's title and
# words go to $work/boxes, one line a box, the title and the words apart by a tab. The box log
# goes in first; an AddressSanitizer build wants its runtime first of all.
start_program_logging_boxes() {
  local asan preload
  asan=$(ldd "${Program:?the program is not known}" | awk '/libasan/ { print $3; exit }')
  preload="${asan:+$asan }${XIAOSHI_BOX_LOG_MODULE:?the box log is not known}"
  : >"$work/boxes"
  LD_PRELOAD=$preload XIAOSHI_BOX_LOG=$work/boxes start_program
}

# box_says TEXT: the box last shown carries the program's title and says TEXT.
box_says() {
  local last
  last=$(tail -n1 "$work/boxes" 2>/dev/null || true)
  [[ $last == "${Caption:?}"$'\t'"$1" ]] || fail "the box does not say \"$1\": ${last:-no box logged}"
}

# The time service on the system clock and the program with the box log, under openbox on a
# private X server; the window found and its start-up requests in.
start_program_on_true_time() {
  start_service
  start_xvfb
  setup_session
  # setup_session points the session bus nowhere; the system bus stays the private one.
  start_openbox
  start_program_logging_boxes
  find_window
  # Clicks are ignored while the start-up requests are out.
  wait_for_startup_requests "$work/service/access.log"
}
