#!/usr/bin/env bash
# The package lists and tools/install-deps: tools/run's and tools/package-win32's lists are
# parts of the full one without the tests' heavy packages; without root or sudo install-deps
# installs nothing and says what to run instead, for a list and for a source package's build
# dependencies; and tools/package asks for its source package's build dependencies alone.
# Usage: package_lists_test.sh SOURCE_DIR
set -euo pipefail
top=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
names() { grep -Ev '^\s*(#|$)' "$1" | sort -u; }

# list | what uses it | the full list's packages it must not hold
while IFS='|' read -r list user heavy; do
  extra=$(comm -23 <(names "$top/tools/$list") <(names "$top/tools/packages.txt"))
  [[ -z $extra ]] || fail "in tools/$list but not in tools/packages.txt: $extra"
  for package in $heavy; do
    ! names "$top/tools/$list" | grep -qx -- "$package" || fail "$user would install $package"
  done
done <<'LISTS'
packages-run.txt|tools/run|wine wine32:i386 g++-mingw-w64-i686 xvfb googletest
packages-win32.txt|tools/package-win32|wine wine32:i386 xvfb googletest qt6-base-dev lintian
LISTS

# A user who is neither root nor has sudo: a PATH with only what the scripts themselves use.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in bash dirname grep id dpkg-query dpkg dpkg-checkbuilddeps; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '# a list\nxiaoshi-no-such-package\nxiaoshi-no-such-library:i386\n' >"$work/list"
# A source tree with the packaging scripts and a source package that builds with one
# package that is there and one that is not.
tree=$work/tree
mkdir -p "$tree/tools" "$tree/debian"
cp "$top/tools/package" "$top/tools/install-deps" "$tree/tools/"
cat >"$tree/debian/control" <<'CONTROL'
Source: fixture
Maintainer: Nobody <nobody@example.com>
Build-Depends: bash, xiaoshi-no-such-package (>= 1.2)

Package: fixture
Architecture: all
Description: a fixture
 for the test of install-deps.
CONTROL
chmod -R a+rX "$work"
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  as_user=()
fi
run_as_user() {
  local status=0
  "${as_user[@]}" env -i PATH="$work/bin" bash "$@" >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}

status=$(run_as_user "$top/tools/install-deps" "$work/list")
[[ $status == 1 ]] || fail "install-deps ended with $status: $(cat "$work/err")"
grep -q 'xiaoshi-no-such-package' "$work/err" || fail "the missing package is not named: $(cat "$work/err")"
grep -q 'no sudo' "$work/err" || fail "it does not say why it cannot install: $(cat "$work/err")"
grep -qx '  apt-get install --no-install-recommends xiaoshi-no-such-package xiaoshi-no-such-library:i386' "$work/err" ||
  fail "it does not give the command to run: $(cat "$work/err")"
grep -qx '  dpkg --add-architecture i386' "$work/err" ||
  fail "it does not say the architecture comes first: $(cat "$work/err")"

# The build dependencies as debian/control writes them: the one that is missing, with its
# version, and the command that installs them all.
asks_for_build_deps() {
  local status
  status=$(run_as_user "$@")
  [[ $status == 1 ]] || fail "$* ended with $status: $(cat "$work/err")"
  grep -q 'Unmet build dependencies: xiaoshi-no-such-package (>= 1.2)$' "$work/err" ||
    fail "$* does not name the missing build dependency: $(cat "$work/err")"
  grep -qx "  apt-get build-dep --no-install-recommends $tree" "$work/err" ||
    fail "$* does not give the command to run: $(cat "$work/err")"
  ! grep -q 'wine\|mingw\|xvfb' "$work/err" || fail "$* asks for more: $(cat "$work/err")"
}
asks_for_build_deps "$tree/tools/install-deps" --build-deps "$tree"
asks_for_build_deps "$tree/tools/package"
echo "package lists: ok"
