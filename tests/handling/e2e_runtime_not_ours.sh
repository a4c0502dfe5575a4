#!/usr/bin/env bash
# Without a runtime folder of the user's own, one program per session cannot be kept: each start
# says so on standard error and shows its window, and nothing is made in a folder that another
# user owns or others may write in. Qt's fallback for an unset or unfit XDG_RUNTIME_DIR is
# $TMPDIR/runtime-$USER, which here another user (nobody) made first.
# Usage: e2e_runtime_not_ours.sh PROGRAM
# Needs root, to give folders to another user; otherwise skipped (77).
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: giving a folder to another user needs root"
  exit 77
fi
enter_desktop_test "$@"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
readonly InstanceOff='无法在运行时目录中建立单实例检查，本次启动不检查程序是否已在运行。'

start_desktop
# A folder of nobody's, as another user of the machine would leave it.
theirs() {
  mkdir -p "$1"
  chown nobody "$1"
  chmod "${2:-700}" "$1"
}
export TMPDIR=$work/tmp
fallback=$TMPDIR/runtime-$(id -un)
theirs "$fallback"
theirs "$work/theirs"
mkdir -p "$work/wide"
chmod 777 "$work/wide"

shown_windows() { xdotool search --onlyvisible --name "^${Caption}\$" 2>/dev/null | wc -l; }
windows_shown() { [[ $(shown_windows) == "$1" ]]; }

# check_case NAME XDG_RUNTIME_DIR: two starts with that runtime folder (unset when empty).
check_case() {
  local name=$1 second folder
  if [[ -n $2 ]]; then export XDG_RUNTIME_DIR=$2; else unset XDG_RUNTIME_DIR; fi
  start_program
  find_window
  "$Program" >"$work/$name-second.log" 2>&1 &
  second=$!
  started+=("$second")
  wait_for 30 windows_shown 2 ||
    fail "$name: $(shown_windows) windows after two starts: $(cat "$work/$name-second.log")"
  kill -0 "$program_pid" || fail "$name: the first program ended"
  kill -0 "$second" || fail "$name: the second program ended"
  [[ $(<"$work/program.log") == "$InstanceOff" ]] ||
    fail "$name: the first start did not say it runs unchecked: $(cat "$work/program.log")"
  [[ $(<"$work/$name-second.log") == "$InstanceOff" ]] ||
    fail "$name: the second start did not say it runs unchecked: $(cat "$work/$name-second.log")"
  for folder in "$fallback" "$work/theirs" "$work/wide"; do
    [[ -z $(ls -A "$folder") ]] || fail "$name: made in $folder: $(ls -A "$folder")"
  done
  stop_program
  kill "$second" 2>/dev/null || true
  wait "$second" 2>/dev/null || true
  wait_for 10 windows_shown 0 || fail "$name: the windows stayed"
}

check_case unset ''
check_case wrong-mode "$work/wide"
check_case another-users "$work/theirs"

echo "runtime folder not ours: two starts, two windows, each said so; nothing made there"
