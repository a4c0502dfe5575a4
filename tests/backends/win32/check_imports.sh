#!/usr/bin/env bash
# The Windows program is one PE32 GUI file whose every import is a DLL that Windows itself ships.
#   check_imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
headers=$("$objdump" -p "$program")

grep -q 'Magic.*010b.*(PE32)' <<<"$headers" || { echo "FAIL: not PE32" >&2; exit 1; }
grep -q 'Subsystem.*00000002.*(Windows GUI)' <<<"$headers" || { echo "FAIL: not a GUI program" >&2; exit 1; }

declare -A system_dll=()
for dll in advapi32 comctl32 gdi32 gdiplus kernel32 msvcrt ole32 oleacc oleaut32 shell32 shlwapi user32 wininet winmm; do
  system_dll[$dll.dll]=1
done
status=0
while read -r dll; do
  lower=${dll,,}
  if [[ -z ${system_dll[$lower]:-} ]]; then
    echo "FAIL: imports $dll, which Windows does not ship" >&2
    status=1
  fi
  echo "imports $dll"
done < <(awk '/DLL Name:/ { print $3 }' <<<"$headers")
exit "$status"
