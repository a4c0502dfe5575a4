#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install puts the program, the
# Start-menu shortcut and the uninstall key where they belong and starts nothing at login;
# the installed program shows its window; a silent install over it with /AUTOSTART closes
# the running program and adds the login entry; a silent uninstall closes the program again
# and leaves nothing of it in the prefix. MODE is the install for every user (AllUsers, the
# default where the account may elevate, as Wine's may) or for this one (CurrentUser).
#   win32_install.sh SETUP WINE_RUN TIME_SERVICE BASE VERSION MODE
set -euo pipefail
Program=$1 WineRun=$2 TimeService=$3 Base=$4 Version=$5 Mode=$6
packaging_tests=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/wine.sh
source "$packaging_tests/../lib/wine.sh"
enter_wine_test "$@"

readonly UninstallKey="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$AppId"
readonly RunKey='Software\Microsoft\Windows\CurrentVersion\Run'
inspect=(python3 "$packaging_tests/wine_prefix.py")

# Every step runs in one prefix, cloned from the prepared one; it is kept after the first
# step (the installer) ends, and removed with the test's folder.
export XIAOSHI_WINE_SHARED_RUN=$work/wine-session XIAOSHI_WINE_KEEP=1
prefix=$XIAOSHI_WINE_SHARED_RUN/prefix
# Wine finds a prefix's server through TMPDIR, which wine-run sets to the run's own.
server() { env WINEPREFIX="$prefix" TMPDIR="$XIAOSHI_WINE_SHARED_RUN/tmp" wineserver "$@"; }
trap 'server -k 2>/dev/null || true; cleanup' EXIT

# Waits for every process of the prefix to end and its server with them; the server then
# has written the registry files.
settle() {
  [[ -d $prefix ]] || fail "the prefix is missing"
  timeout 90 env WINEPREFIX="$prefix" TMPDIR="$XIAOSHI_WINE_SHARED_RUN/tmp" wineserver -w || fail "the prefix's processes did not end"
}

# install ARGUMENTS...: the installer, silently.
install() {
  local status=0
  timeout 120 "$WineRun" "$Program" /S "$@" >"$work/install.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the installer ended with $status: $(cat "$work/install.log")"
  settle
}

values() { "${inspect[@]}" values "$prefix/$1" "$2" || true; }
value() { values "$1" "$2" | sed -n "s/^$3=//p"; }

# The prepared prefix is 32-bit, so a 32-bit program's Program Files is the one.
[[ -d $XIAOSHI_WINE_HOME/template/drive_c/windows/syswow64 ]] &&
  fail "a 64-bit prefix: expected Program Files (x86) is not handled here"
# Where each mode puts the program, the shortcut and the keys (user.reg is HKEY_CURRENT_USER,
# system.reg HKEY_LOCAL_MACHINE); the other hive must not hear of the program.
user=$(id -un)
case $Mode in
AllUsers)
  switches=()
  WinDir="C:\\Program Files\\$Caption"
  Dir="$prefix/drive_c/Program Files/$Caption"
  Link="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$Caption.lnk"
  hive=system.reg other_hive=user.reg
  ;;
CurrentUser)
  switches=(/CurrentUser)
  WinDir="C:\\users\\$user\\AppData\\Local\\Programs\\$Caption"
  Dir="$prefix/drive_c/users/$user/AppData/Local/Programs/$Caption"
  Link="$prefix/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$Caption.lnk"
  hive=user.reg other_hive=system.reg
  ;;
*) fail "MODE is AllUsers or CurrentUser, not $Mode" ;;
esac

# What the prepared prefix holds, to compare with what the uninstaller leaves. Temporary
# files change with any run. WinINet, the HTTP component under XMLHTTP, makes its cache's
# folders and index files for the user on first use, as Windows does; the program drops
# each answer's entry, so no file of an entry may stay.
prefix_files() {
  (cd "$1/drive_c" && find . -path './users/*/Temp' -prune -o \
    -path './users/*/AppData/Local/Microsoft/Windows/INet*' \( -type d -o -name index.dat \) -o -print |
    LC_ALL=C sort)
}
prefix_keys() {
  cat <("${inspect[@]}" keys "$1/system.reg") <("${inspect[@]}" keys "$1/user.reg") | LC_ALL=C sort
}
template=$XIAOSHI_WINE_HOME/template
before_files=$(prefix_files "$template")
before_keys=$(prefix_keys "$template")

# --- Install, default choices. Wine uses the test's own display throughout.
start_xvfb
install "${switches[@]}"
[[ -f $Dir/xiaoshi.exe && -f $Dir/uninstall.exe && -f $Dir/LICENSE.txt ]] ||
  fail "not installed in $Dir: $(ls -A "$Dir" 2>&1)"
[[ -f $Link ]] || fail "no Start-menu shortcut $Link"
"${inspect[@]}" link "$Link" "$WinDir\\xiaoshi.exe" || fail "the shortcut does not start $WinDir\\xiaoshi.exe"

uninstall=$(values $hive "$UninstallKey")
[[ -n $uninstall ]] || fail "no uninstall key $UninstallKey in $hive"
expected=(
  "DisplayName=$Caption"
  "DisplayVersion=$Version"
  "Publisher=澜岫"
  "DisplayIcon=\"$WinDir\\xiaoshi.exe\",0"
  "InstallLocation=$WinDir"
  "UninstallString=\"$WinDir\\uninstall.exe\" /$Mode"
  "QuietUninstallString=\"$WinDir\\uninstall.exe\" /$Mode /S"
)
for line in "${expected[@]}"; do
  grep -Fxq -- "$line" <<<"$uninstall" || fail "the uninstall key lacks $line:"$'\n'"$uninstall"
done
# The size in KiB: the program and the uninstaller, give or take the rest.
size=$(sed -n 's/^EstimatedSize=dword://p' <<<"$uninstall")
[[ -n $size ]] || fail "no EstimatedSize"
files_kib=$(($(du -sk --apparent-size "$Dir" | cut -f1)))
((16#$size >= files_kib - 8 && 16#$size <= files_kib + 8)) ||
  fail "EstimatedSize is $((16#$size)) KiB, the files take $files_kib KiB"
[[ -z $(value system.reg "$RunKey" "$AppId") ]] || fail "a default install starts the program at login"
[[ -z $(value user.reg "$RunKey" "$AppId") ]] || fail "a default install starts the program at login"
! grep -qF "$AppId" "$prefix/$other_hive" || fail "an install for $Mode wrote to $other_hive"

# --- The installed program starts and shows its window.
start_service 2026-12-18 09:05:07
Program="$WinDir\\xiaoshi.exe" start_program
find_window
check_window_size_and_title

# --- Installed again over the running program, with the login entry: the program is asked
# to close first.
first=$program_pid
install "${switches[@]}" /AUTOSTART
wait_for 10 ended "$first" || fail "the installer left the program running"
[[ $(value $hive "$RunKey" "$AppId") == "\"$WinDir\\xiaoshi.exe\" /tray" ]] ||
  fail "no login entry after /AUTOSTART:"$'\n'"$(values $hive "$RunKey")"
! grep -qF "$AppId" "$prefix/$other_hive" || fail "an install for $Mode wrote to $other_hive"

# --- Uninstalled, silently, while the program runs.
Program="$WinDir\\xiaoshi.exe" start_program
find_window
quiet=$(value $hive "$UninstallKey" QuietUninstallString)
[[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]] || fail "QuietUninstallString is $quiet"
read -r -a quiet_switches <<<"${BASH_REMATCH[2]}"
timeout 120 "$WineRun" "${BASH_REMATCH[1]}" "${quiet_switches[@]}" >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller failed: $(cat "$work/uninstall.log")"
# The uninstaller runs on from a copy of itself in the temporary folder.
settle
ended "$program_pid" || fail "the uninstaller left the program running"

[[ ! -e $Dir ]] || fail "the uninstaller left $Dir: $(ls -A "$Dir")"
[[ ! -e $Link ]] || fail "the uninstaller left the shortcut"
for reg in system.reg user.reg; do
  ! grep -qF "$AppId" "$prefix/$reg" || fail "the uninstaller left in $reg: $(grep -F "$AppId" "$prefix/$reg")"
done
after_files=$(prefix_files "$prefix")
left=$(LC_ALL=C comm -13 <(echo "$before_files") <(echo "$after_files"))
# The per-user programs folder (FOLDERID_UserProgramFiles), which a fresh Wine prefix lacks,
# is the system's, shared by every per-user program: it stays, empty.
if [[ $Mode == CurrentUser ]]; then
  left=$(grep -vx "./users/$user/AppData/Local/Programs" <<<"$left" || true)
  [[ -z $(ls -A "$prefix/drive_c/users/$user/AppData/Local/Programs" 2>/dev/null) ]] ||
    fail "the per-user programs folder is not empty"
fi
[[ -z $left ]] || fail "files left after the uninstall:"$'\n'"$left"
after_keys=$(prefix_keys "$prefix")
left=$(LC_ALL=C comm -13 <(echo "$before_keys") <(echo "$after_keys"))
# Likewise the user's list of uninstall entries, which Windows keeps: it stays, empty (the
# grep above found no value that names the program).
if [[ $Mode == CurrentUser ]]; then
  left=$(grep -vxF 'Software\Microsoft\Windows\CurrentVersion\Uninstall' <<<"$left" || true)
fi
[[ -z $left ]] || fail "registry keys left after the uninstall:"$'\n'"$left"
echo "PASS"
