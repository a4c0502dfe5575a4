#!/usr/bin/env bash
# The Windows packages as built: the program's and the installer's version resources, the
# portable archive's files, and the text of the installer's licence page.
#   win32_packages.sh WINDRES SETUP.exe ARCHIVE.zip PROGRAM.exe LICENSE VERSION LICENCE_PAGE
set -euo pipefail
Windres=$1 Setup=$2 Archive=$3 Program=$4 Licence=$5 Version=$6 LicencePage=$7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/xiaoshi-win32-packages.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# The version resource's texts, one "name=value" a line: windres writes the resources of a
# PE file as a script, Chinese as \x escapes.
version_texts() {
  "$Windres" -J coff -O rc -i "$1" |
    sed -n '/VERSIONINFO/,/^END/p' |
    sed -n 's/^ *VALUE "\([A-Za-z]*\)", L\{0,1\}"\(.*\)"$/\1=\2/p' |
    python3 -c 'import re, sys
for line in sys.stdin:
    print(re.sub(r"\\x([0-9a-fA-F]{4})|\\([0-7]{3})",
                 lambda m: chr(int(m.group(1), 16) if m.group(1) else int(m.group(2), 8)),
                 line.rstrip("\n")))'
}

check_version() {
  local file=$1 description=$2 texts line
  texts=$(version_texts "$file")
  for line in "CompanyName=澜岫" "ProductName=澜岫时间校对器" "FileDescription=$description" \
    "FileVersion=$Version" "ProductVersion=$Version"; do
    grep -Fxq "$line" <<<"$texts" || fail "$(basename "$file")'s version resource lacks $line:"$'\n'"$texts"
  done
  IFS=. read -r major minor patch <<<"$Version"
  "$Windres" -J coff -O rc -i "$file" | grep -q "FILEVERSION $major, $minor, $patch, 0" ||
    fail "$(basename "$file")'s file version is not $Version.0"
}

check_version "$Program" 澜岫时间校对器
check_version "$Setup" 澜岫时间校对器安装程序

# The archive: one folder with the program as built, the licence and the readme.
folder=xiaoshi-$Version
listing=$(unzip -Z1 "$Archive" | LC_ALL=C sort)
wanted=$(printf '%s\n' "$folder/" "$folder/LICENSE.txt" "$folder/readme.txt" "$folder/xiaoshi.exe" |
  LC_ALL=C sort)
[[ $listing == "$wanted" || $(grep -v '/$' <<<"$listing") == "$(grep -v '/$' <<<"$wanted")" ]] ||
  fail "the archive holds:"$'\n'"$listing"
unzip -q "$Archive" -d "$work"
cmp "$Program" "$work/$folder/xiaoshi.exe" || fail "the archive's program is not the one built"
# Texts for Notepad: UTF-8 with a byte order mark and CRLF line ends.
for text in LICENSE.txt readme.txt; do
  file=$work/$folder/$text
  [[ $(head -c 3 "$file" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "$text has no byte order mark"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null || fail "$text is not UTF-8"
  (($(grep -c $'\r$' "$file") == $(wc -l <"$file"))) || fail "$text has lines without CRLF"
done
diff <(tail -c +4 "$work/$folder/LICENSE.txt" | tr -d '\r') "$Licence" >/dev/null ||
  fail "LICENSE.txt is not the source's LICENSE"
grep -q "澜岫时间校对器 $Version" "$work/$folder/readme.txt" || fail "the readme names no version $Version"
! grep -q '@[A-Z]*@' "$work/$folder/readme.txt" || fail "the readme has an unfilled @NAME@"

# The licence page's box wraps lines to its width, so a line break within a paragraph would
# break its lines a second time: the page has each paragraph on a line of its own, between
# blank lines, and the words of LICENSE.
page=$(tail -c +4 "$LicencePage" | tr -d '\r')
[[ $(head -c 3 "$LicencePage" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "the licence page has no byte order mark"
paragraph_lines=$(awk 'NF && previous { print "line " NR ": " $0 } { previous = NF }' <<<"$page")
[[ -z $paragraph_lines ]] || fail "the licence page breaks a paragraph's lines:"$'\n'"$paragraph_lines"
words() { tr -s ' \n' '\n\n' | sed '/^$/d'; }
[[ $(words <<<"$page") == "$(words <"$Licence")" ]] || fail "the licence page's words are not those of LICENSE"
(($(grep -c . <<<"$page") == $(awk 'NF && !previous { n++ } { previous = NF } END { print n }' "$Licence"))) ||
  fail "the licence page has not one line for each paragraph of LICENSE"
echo PASS
