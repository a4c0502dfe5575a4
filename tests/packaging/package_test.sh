#!/usr/bin/env bash
# Builds the Debian package from debian/ (tools/package: dpkg-buildpackage in a copy of the
# tree), checks it as Debian's tools do, and starts the program it installs.
#
#   package_test.sh build    --work DIR --source TOP [--base URL] [--home URL]
#   package_test.sh lint     --work DIR
#   package_test.sh contents --work DIR --version VERSION --source TOP
#   package_test.sh run      --work DIR --port PORT --service tools/time-service
#   package_test.sh icons    --work DIR --source TOP
set -euo pipefail

# The end-to-end library: the run step's network and X server, and fail.
# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
IconSizes=(16 22 24 32 48 64 128 256)

mode=${1:-}
shift || true
work="" version="" port="" service="" source="" base="" home=""
while [ $# -gt 0 ]; do
  case $1 in
  --work) work=$2 ;;
  --base) base=$2 ;;
  --home) home=$2 ;;
  --version) version=$2 ;;
  --port) port=$2 ;;
  --service) service=$2 ;;
  --source) source=$2 ;;
  *) fail "unknown argument $1" ;;
  esac
  shift 2
done
[ -n "$work" ] || fail "--work is missing"

# The one package that the build step left.
package() {
  local debs=("$work"/xiaoshi_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one xiaoshi_*.deb in $work"
  echo "${debs[0]}"
}

# Unpacks the package into a root of its own, so the steps can run side by side.
unpack() {
  local root=$work/$1
  rm -rf -- "$root"
  dpkg-deb -x "$(package)" "$root"
  echo "$root"
}

desktop_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

case $mode in
build)
  [ -n "$source" ] || fail "--source is needed"
  rm -rf -- "$work"
  mkdir -p -- "$work"
  # The build's own settings, so the run step can serve the address the program asks.
  settings=()
  [ -z "$base" ] || settings+=("-DTimeServiceBase=$base")
  [ -z "$home" ] || settings+=("-DHomePageAddress=$home")
  XIAOSHI_PACKAGE_JOBS=${XIAOSHI_PACKAGE_JOBS:-4} \
    "$source/tools/package" --no-install-deps --out "$work" "${settings[@]}" ||
    fail "dpkg-buildpackage did not make the package"
  # The copy of the tree that was built is gone, and nothing was written beside the source.
  [ -z "$(find "$work" -mindepth 1 -maxdepth 1 -name '.stage.*')" ] || fail "the build copy was left"
  for stray in "$(dirname "$source")"/xiaoshi_*.{deb,changes,buildinfo}; do
    [ ! -e "$stray" ] || fail "dpkg-buildpackage wrote $stray beside the source"
  done
  # Debian's build is optimised, with Debian's flags (dpkg-buildflags: fortify and the rest)
  # and the release build's -O3, where GCC warns of what the -O0 test builds never show; it
  # has no -Werror, so that a newer compiler cannot break the package. Here a warning fails
  # all the same: the compiler's, CMake's, and those of Debian's tools about their options.
  warnings=$(grep -E 'warning:|CMake Warning' "$work/dpkg-buildpackage.log" || true)
  [ -z "$warnings" ] || fail "the package's build warned:"$'\n'"$warnings"
  echo "built $(package)"
  ;;

lint)
  deb=$(package)
  changes=("$work"/xiaoshi_*.changes)
  [ -f "${changes[0]}" ] || fail "no .changes beside $deb"
  # The upload as a whole (package, debug symbols, buildinfo). Errors and warnings fail,
  # pedantic tags included; what lintian says below that is shown.
  lintian --pedantic --fail-on error,warning,pedantic --display-info "${changes[0]}" \
    >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian found errors or warnings in ${changes[0]}"
  }
  cat "$work/lintian.log"
  # The hardening tags are only information to lintian; here they fail.
  ! grep -E '^.: .*hardening-' "$work/lintian.log" || fail "the binary lacks a hardening flag"
  root=$(unpack lint-root)
  desktop-file-validate "$root/usr/share/applications/$AppId.desktop" ||
    fail "the menu entry does not validate"
  desktop-file-validate "$root/usr/share/doc/xiaoshi/examples/xiaoshi-autostart.desktop" ||
    fail "the autostart example does not validate"
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$AppId.metainfo.xml" ||
    fail "the metainfo does not validate"
  # The tree check also matches the metainfo with its menu entry.
  appstreamcli validate-tree --no-net "$root" || fail "the installed tree does not validate"
  # The scalable icon is a drawing a renderer reads.
  rsvg-convert -w 64 -h 64 -o "$work/scalable-64.png" \
    "$root/usr/share/icons/hicolor/scalable/apps/$AppId.svg" || fail "the scalable icon does not render"
  ;;

contents)
  deb=$(package)
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = xiaoshi ] || fail "package name is $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "package version $(field Version), project $version"
  [ "$(field Section)" = utils ] || fail "section is $(field Section)"

  # Depends: what the binary links (from dpkg-shlibdeps; libqt6gui6 also holds the xcb
  # platform plugin and the GIF and ICO readers Qt loads at run time), and what nothing
  # links but the window needs: the font and Qt's Chinese button texts.
  depends=$(field Depends)
  names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
  for wanted in fonts-arphic-uming qt6-translations-l10n libqt6gui6 libqt6widgets6 libqt6core6 \
    libqt6network6 libc6 libstdc++6; do
    grep -Fxq "$wanted" <<<"$names" || fail "Depends lacks $wanted: $depends"
  done

  # Exactly these files and folders, with these modes: the package's contents change only
  # on purpose.
  [ -n "$source" ] || fail "--source is needed"
  listed=$(dpkg-deb -c "$deb" | awk '{ print $1, $6 }')
  wanted_files=$(grep -v '^#' "$source/tests/packaging/files.txt" |
    sed "s|@MULTIARCH@|$(dpkg-architecture -qDEB_HOST_MULTIARCH)|")
  [ "$listed" = "$wanted_files" ] ||
    fail "the package's files differ from tests/packaging/files.txt:"$'\n'"$(diff <(echo "$wanted_files") <(echo "$listed"))"

  root=$(unpack contents-root)
  bin=$root/usr/bin/xiaoshi
  [ -x "$bin" ] || fail "usr/bin/xiaoshi is missing or not executable"
  file -b "$bin" | grep -q 'ELF.*, stripped' || fail "the binary is not stripped: $(file -b "$bin")"

  # One id names the menu entry, the metainfo's launchable and the icon.
  entry=$root/usr/share/applications/$AppId.desktop
  [ -f "$entry" ] || fail "no menu entry $AppId.desktop"
  [ "$(desktop_value "$entry" Exec)" = xiaoshi ] || fail "Exec is not xiaoshi"
  [ "$(desktop_value "$entry" Icon)" = "$AppId" ] || fail "Icon is not $AppId"
  [ "$(desktop_value "$entry" Name)" = "$Caption" ] || fail "Name is not $Caption"
  grep -q "<launchable type=\"desktop-id\">$AppId.desktop</launchable>" \
    "$root/usr/share/metainfo/$AppId.metainfo.xml" || fail "the metainfo launches another entry"

  # Every hicolor size is there, a PNG of that size.
  for size in "${IconSizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$AppId.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
      fail "the ${size}x${size} icon is $(file -b "$icon")"
  done

  # Autostart is only an example: nothing starts the program at login by itself.
  [ -f "$root/usr/share/doc/xiaoshi/examples/xiaoshi-autostart.desktop" ] ||
    fail "the autostart example is missing"
  [ "$(desktop_value "$root/usr/share/doc/xiaoshi/examples/xiaoshi-autostart.desktop" Exec)" = \
    "xiaoshi --tray" ] || fail "the autostart example does not start the program in the tray"
  [ ! -e "$root/etc/xdg/autostart" ] || fail "the package installs an autostart entry"

  # A new version has its changelog entry and its release in the metainfo.
  zcat "$root/usr/share/doc/xiaoshi/changelog.gz" | head -n 1 | grep -q "^xiaoshi ($version) " ||
    fail "the changelog does not start with version $version"
  newest=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/$AppId.metainfo.xml" |
    head -n 1 | cut -d '"' -f 2)
  [ "$newest" = "$version" ] || fail "the metainfo's newest release is '$newest', not $version"

  # The licence is MIT: the copyright file's Expat text is the source's LICENSE word for
  # word, and the metainfo says so, its own text free to use (CC0).
  copyright=$root/usr/share/doc/xiaoshi/copyright
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
  words() { tr -s ' \n' '\n\n' | grep -v '^\.$' | sed '/^$/d'; }
  licence_text=$(sed -n '/^Permission/,$p' "$source/LICENSE" | words)
  packaged_text=$(sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '/^ Permission/,$p' | words)
  [ -n "$licence_text" ] && [ "$licence_text" = "$packaged_text" ] ||
    fail "the copyright file's licence text is not that of LICENSE"
  metainfo=$root/usr/share/metainfo/$AppId.metainfo.xml
  grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo's project licence is not MIT"
  grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" ||
    fail "the metainfo's own licence is not CC0-1.0"

  # Placeholder names are those reserved for examples (RFC 2606, RFC 6761), which nobody can
  # register: in the package's fields and files, the home page the program opens (its
  # --version names it) and the source's documents. A name with "example" in a label is
  # example.com, .net or .org or a name under them (or the same reversed, as the
  # application id), or ends in the .example domain.
  texts() {
    dpkg-deb -f "$deb"
    find "$root" -type f ! -name '*.so' ! -name '*.png' ! -path '*/bin/*' -print0 |
      while IFS= read -r -d '' file; do
        case $file in *.gz) zcat -- "$file" ;; *) cat -- "$file" ;; esac
      done
    env -i "$bin" --version
    cat "$source"/{README.md,CONTRIBUTING.md} "$source"/docs/*.md "$source"/cmake/Settings.cmake
    find "$source"/{debian,deploy,packaging} -type f ! -name '*.png' -exec cat -- {} +
  }
  example_names=$(texts | sed 's/\\f[BIRP]//g' |
    grep -aoiE '([a-z0-9-]+\.)*[a-z0-9-]*example[a-z0-9-]*(\.[a-z0-9-]+)+' | LC_ALL=C sort -u)
  [ -n "$example_names" ] || fail "no example name found: the check reads nothing"
  unreserved=$(grep -viE '^(([a-z0-9-]+\.)*example\.(com|net|org)|(com|net|org)\.example(\.[a-z0-9-]+)*|([a-z0-9-]+\.)+example)$' \
    <<<"$example_names" || true)
  [ -z "$unreserved" ] || fail "names that are not reserved for examples:"$'\n'"$unreserved"
  ;;

run)
  [ -n "$port" ] && [ -n "$service" ] || fail "--port and --service are needed"
  # In a network namespace of its own the port is surely free, and no other test's program
  # can reach this service and add requests. Where there is none, the test's lock serves.
  enter_own_network "no network namespace here; the service shares this machine's loopback" \
    run --work "$work" --port "$port" --service "$service"
  root=$(unpack run-root)
  dir=$work/service
  "$service" stop --dir "$dir" >/dev/null 2>&1 || true
  "$service" start --port "$port" --dir "$dir" --date 2026-12-18 --time 12:34:56 >/dev/null ||
    fail "the time service did not start on 127.0.0.1:$port"
  started=()
  trap '"$service" stop --dir "$dir" >/dev/null 2>&1 || true; end_started' EXIT
  xvfb_screen=800x600x24
  start_xvfb
  # The installed program uses the system's Qt: no library path of the build is given.
  LC_ALL=C.UTF-8 "$0" inner --work "$work" --port "$port" ||
    fail "the installed program did not show its window"
  mapfile -t requests <"$dir/access.log"
  expected=("GET /time/date.asp 200" "GET /time/time.asp 200" "GET /time/date.asp 200"
    "GET /time/time.asp 200")
  # The four of start-up, then the probes of the running clock, each the time alone.
  [ "${requests[*]:0:4}" = "${expected[*]}" ] ||
    fail "the service saw: $(printf '[%s] ' "${requests[@]}")"
  for request in "${requests[@]:4}"; do
    [ "$request" = "GET /time/time.asp 200" ] ||
      fail "the service saw more than the probes after the four: $(printf '[%s] ' "${requests[@]}")"
  done
  ;;

inner)
  # Under Xvfb: start the installed program, wait for its window, then end it.
  bin=$work/run-root/usr/bin/xiaoshi
  log=$work/service/access.log
  # Nothing of this session may reach the program: no session bus, no proxy for loopback,
  # a runtime folder of its own.
  runtime=$work/runtime
  mkdir -p -- "$runtime"
  chmod 700 -- "$runtime"
  env -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-session-bus" XDG_RUNTIME_DIR="$runtime" \
    no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost "$bin" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=""
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || {
      status=0
      wait "$pid" || status=$?
      fail "the program ended with status $status before its window appeared"
    }
    window=$(xdotool search --onlyvisible --name "^$Caption\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window named $Caption within 30 s"
  # Docks match a window to its menu entry by WM_CLASS.
  class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
  wanted=$(desktop_value "$work/run-root/usr/share/applications/$AppId.desktop" StartupWMClass)
  [ "$class" = "$wanted" ] || fail "the window's class is '$class', the menu entry says '$wanted'"
  # nginx writes a request's line once the answer has gone; give the last one a moment.
  for ((i = 0; i < 50; i++)); do
    [ "$(wc -l <"$log")" -ge 4 ] && break
    sleep 0.1
  done
  # A picture of the installed program for the documentation; the window paints just after
  # it is mapped, so give it a moment.
  sleep 0.5
  import -window "$window" "$work/screenshot.png" || echo "no screenshot taken" >&2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  ;;

icons)
  # The menu icons are the window's clock drawn again at other sizes: drawing it afresh must
  # give the committed pictures, or the drawing changed and they were not made again.
  [ -n "$source" ] || fail "--source is needed"
  fresh=$work/icons
  rm -rf -- "$fresh"
  mkdir -p -- "$fresh/resources" "$fresh/icons"
  XIAOSHI_RESOURCE_BUILD=$work/make-resources "$source/tools/make-resources/run" \
    "$fresh/resources" "$fresh/icons" >"$work/make-resources.log" 2>&1 || {
    cat "$work/make-resources.log" >&2
    fail "tools/make-resources did not run"
  }
  for size in "${IconSizes[@]}"; do
    committed=$source/packaging/icons/xiaoshi-$size.png
    [ -f "$committed" ] || fail "packaging/icons/xiaoshi-$size.png is missing"
    # A little fuzz for rounding in the rasteriser; a changed drawing moves far more.
    differing=$(compare -metric AE -fuzz 2% "$committed" "$fresh/icons/xiaoshi-$size.png" null: 2>&1) ||
      true
    [ "$differing" = 0 ] ||
      fail "xiaoshi-$size.png differs from the clock drawing in $differing pixels; run tools/make-resources/run"
  done
  # The scalable icon is the same dial: drawn by another renderer, it differs from the
  # pictures at the edges only (a changed drawing or colour moves far more).
  for size in 48 256; do
    rsvg-convert -w "$size" -h "$size" -o "$work/svg-$size.png" "$source/packaging/icons/xiaoshi.svg" ||
      fail "packaging/icons/xiaoshi.svg does not render"
    error=$(compare -metric RMSE "$fresh/icons/xiaoshi-$size.png" "$work/svg-$size.png" null: 2>&1 |
      sed -n 's/.*(\(.*\)).*/\1/p') || true
    awk -v e="$error" 'BEGIN { exit !(e != "" && e < 0.05) }' ||
      fail "xiaoshi.svg at $size px differs from the clock drawing (RMSE ${error:-unknown})"
  done
  ;;

*)
  sed -n '4,8s/^#   /usage: /p' "$0" >&2
  exit 2
  ;;
esac
