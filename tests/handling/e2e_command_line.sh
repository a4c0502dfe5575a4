#!/usr/bin/env bash
# What the program is told on its command line: an argument it does not know ends it with 2,
# the argument named and the usage on standard error, before any display, lock or running
# window is touched; --help lists --tray; Qt's own options are let by.
# Usage: e2e_command_line.sh PROGRAM
Program=$1
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_desktop_test "$@"
# What the program writes is checked: a sanitized build's list of the leak reports it was
# told to suppress is none of the program's words.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"

setup_session
unset DISPLAY QT_QPA_PLATFORM

# refused NAME ARGUMENT ARGS...: the program, given ARGS, ends with 2 and says on standard
# error that ARGUMENT is not known, then the usage; nothing on standard output.
refused() {
  local name=$1 wanted=$2 status=0 first
  shift 2
  timeout 20 "$Program" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [[ $status == 2 ]] || fail "$name: ended with $status, not 2: $(cat "$work/$name.err")"
  first=$(head -n1 "$work/$name.err")
  [[ $first == 'xiaoshi：不认识的参数 “'"$wanted"'”' ]] || fail "$name: the first line is: $first"
  grep -qF '用法：xiaoshi [选项]' "$work/$name.err" || fail "$name: no usage: $(cat "$work/$name.err")"
  grep -qF -- '--tray' "$work/$name.err" || fail "$name: the usage lacks --tray"
  [[ ! -s $work/$name.out ]] || fail "$name: wrote to standard output: $(cat "$work/$name.out")"
}

refused double-dash --bogus --bogus
refused single-dash -x -x
refused word bogus bogus
refused after-an-end --help -- --help
refused value-to-a-flag --tray=1 --tray=1 --help
refused missing-value -platform -reverse -platform
refused control-characters 'a?b' $'a\tb'
# Qt's options and the program's own pass; the first argument the program does not know is
# named, wherever it stands.
refused among-known --what -reverse -platform xcb --tray --what -v

# --help lists the option to start in the tray, and answers beside Qt's options.
status=0
"$Program" -reverse -style=fusion --help >"$work/help.out" 2>"$work/help.err" || status=$?
[[ $status == 0 ]] || fail "--help ended with $status: $(cat "$work/help.err")"
grep -qE -- '^  --tray +启动时隐藏在通知区域' "$work/help.out" || fail "--help does not list --tray"

# A program already runs, hidden in the tray: an argument the program does not know asks it
# nothing, so it stays hidden.
start_xvfb
start_trayer
start_program
find_window
click_window 280 8 # Image1, the minimise button
wait_for 10 icon_present || fail "no icon in the tray"
refused beside-a-running-one --bogus --bogus
holds_for 1000 window_unmapped || fail "a start with an unknown argument showed the window"
kill -0 "$program_pid" || fail "the running program ended"
echo "command line: ok"
