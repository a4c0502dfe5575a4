#!/usr/bin/env bash
# The package lists and tools/install-deps: tools/run's list is a part of the full one, and
# without root or sudo install-deps installs nothing and says what to run instead.
# Usage: package_lists_test.sh SOURCE_DIR
set -euo pipefail
top=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
names() { grep -Ev '^\s*(#|$)' "$1" | sort -u; }

extra=$(comm -23 <(names "$top/tools/packages-run.txt") <(names "$top/tools/packages.txt"))
[[ -z $extra ]] || fail "in tools/packages-run.txt but not in tools/packages.txt: $extra"
for heavy in wine wine32:i386 g++-mingw-w64-i686 xvfb googletest; do
  ! names "$top/tools/packages-run.txt" | grep -qx -- "$heavy" || fail "tools/run would install $heavy"
done

# A user who is neither root nor has sudo: a PATH with only what the script itself uses.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash dirname grep id dpkg-query dpkg; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '# a list\nxiaoshi-no-such-package\nxiaoshi-no-such-library:i386\n' >"$work/list"
chmod -R a+rX "$work"
status=0
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  as_user=()
fi
"${as_user[@]}" env -i PATH="$work/bin" bash "$top/tools/install-deps" "$work/list" \
  >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 ]] || fail "install-deps ended with $status: $(cat "$work/err")"
grep -q 'xiaoshi-no-such-package' "$work/err" || fail "the missing package is not named: $(cat "$work/err")"
grep -q 'no sudo' "$work/err" || fail "it does not say why it cannot install: $(cat "$work/err")"
grep -qx '  apt-get install --no-install-recommends xiaoshi-no-such-package xiaoshi-no-such-library:i386' "$work/err" ||
  fail "it does not give the command to run: $(cat "$work/err")"
grep -qx '  dpkg --add-architecture i386' "$work/err" ||
  fail "it does not say the architecture comes first: $(cat "$work/err")"
echo "package lists: ok"
