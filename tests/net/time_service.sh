#!/usr/bin/env bash
# The local time service: what it answers, its log, its fixed texts, and a clean stop.
#
#   time_service.sh TIME_SERVICE_TOOL [--as-nobody]
#
# With --as-nobody (only when run as root) the service is started by an ordinary user.
set -euo pipefail

service=$1
as_nobody=${2:-}

# shellcheck source=../lib/e2e.sh
source "$(dirname "$0")/../lib/e2e.sh"
enter_own_network "" "$@"

nobody_is_mapped() {
  local uid
  uid=$(id -u nobody 2>/dev/null) || return 1
  awk -v uid="$uid" '$1 <= uid && uid < $1 + $3 { found = 1 } END { exit !found }' /proc/self/uid_map
}

run=()
if [ "$as_nobody" = --as-nobody ]; then
  [ "$(id -u)" -eq 0 ] && nobody_is_mapped || {
    echo "SKIP: only root can start the service as another user"
    exit 77
  }
  run=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
fi

make_work service
chmod 755 "$work"
[ ${#run[@]} -eq 0 ] || chown nobody "$work"
prefix=$work/prefix
# The service is this test's subject, started in its own prefix and perhaps as nobody.
trap '"${run[@]}" "$service" stop --dir "$prefix" >/dev/null 2>&1 || true; cleanup' EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
url=http://127.0.0.1:$port

start() { "${run[@]}" "$service" start --port "$port" --dir "$prefix" "$@"; }
stop() { "${run[@]}" "$service" stop --dir "$prefix"; }

# The clock's texts: Beijing time, whatever the zone the service was started in.
printed=$(TZ=America/New_York start) || fail "start failed"
[ "$printed" = "$prefix" ] || fail "start printed '$printed', not its prefix"
date_text=$(curl -sf "$url/time/date.asp") || fail "no date"
[[ $date_text =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "date '$date_text' is not YYYY-MM-DD"
time_text=$(curl -sf "$url/time/time.asp") || fail "no time"
[[ $time_text =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "time '$time_text' is not HH:MM:SS"
beijing=$(TZ=Asia/Shanghai date +%H:%M:%S)
served_s=$((10#${time_text:0:2} * 3600 + 10#${time_text:3:2} * 60 + 10#${time_text:6:2}))
beijing_s=$((10#${beijing:0:2} * 3600 + 10#${beijing:3:2} * 60 + 10#${beijing:6:2}))
apart=$(((served_s - beijing_s + 86400) % 86400))
((apart <= 5 || apart >= 86395)) || fail "time $time_text is not Beijing's $beijing"
headers=$(curl -sfD - -o /dev/null "$url/time/time.asp")
grep -qi '^Cache-Control: no-store' <<<"$headers" || fail "the time may be cached"
grep -qi '^Content-Type: text/plain' <<<"$headers" || fail "the time is not plain text"
code=$(curl -s -o /dev/null -w '%{http_code}' "$url/time/date.asp?x=1")
[ "$code" = 200 ] || fail "a query changed the date page ($code)"
code=$(curl -s -o /dev/null -w '%{http_code}' "$url/index.html")
[ "$code" = 404 ] || fail "another page answered $code"

expected="GET /time/date.asp 200
GET /time/time.asp 200
GET /time/time.asp 200
GET /time/date.asp?x=1 200
GET /index.html 404"
[ "$(cat "$prefix/access.log")" = "$expected" ] || fail "the access log does not hold each request"

# Root's workers are nobody's.
if [ ${#run[@]} -eq 0 ] && [ "$(id -u)" -eq 0 ] && nobody_is_mapped; then
  workers=$(ps -o user= --ppid "$(cat "$prefix/nginx.pid")" | sort -u)
  [ "$workers" = nobody ] || fail "the workers run as '$workers', not nobody"
fi

if start >/dev/null 2>&1; then fail "a second start in the same prefix succeeded"; fi
master=$(cat "$prefix/nginx.pid")
stop || fail "stop failed"
state=$(awk '{ print $3 }' "/proc/$master/stat" 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = Z ] || fail "nginx still runs after stop"
[ ! -e "$prefix" ] || fail "stop left $prefix behind"

# Fixed texts come back byte for byte, quotes, backslashes and line breaks included.
start --date "2026年12月18日 '\\" --time $'08:30:05\r\n' >/dev/null || fail "start with fixed texts failed"
[ "$(curl -sf "$url/time/date.asp" | od -An -tx1)" = "$(printf '%s' "2026年12月18日 '\\" | od -An -tx1)" ] ||
  fail "the fixed date changed on the way"
[ "$(curl -sf "$url/time/time.asp" | od -An -tx1)" = "$(printf '08:30:05\r\n' | od -An -tx1)" ] ||
  fail "the fixed time changed on the way"
stop
start --date "" --time "" >/dev/null || fail "start with empty texts failed"
[ "$(curl -sf "$url/time/date.asp" | wc -c)" -eq 0 ] || fail "the empty date is not empty"
stop

# With a delay each answer comes that late, with the same bytes (a text may look like an option).
start --date "-n 2026-12-18" --time $'08:30:05\r\n' --delay 0.6 >/dev/null ||
  fail "start with a delay failed"
for page in date time; do
  if [ $page = date ]; then text="-n 2026-12-18"; else text=$'08:30:05\r\n'; fi
  begun=$(now_ms)
  [ "$(curl -sf "$url/time/$page.asp" | od -An -tx1)" = "$(printf '%s' "$text" | od -An -tx1)" ] ||
    fail "the late $page changed on the way"
  took=$(($(now_ms) - begun))
  ((took >= 600)) || fail "the late $page came after $took ms, not 600"
done
stop

# In the foreground it serves until a signal, then takes its prefix away.
"${run[@]}" "$service" run --port "$port" --dir "$prefix" --date d --time t >"$work/run.out" &
runner=$!
answers() { [ "$(curl -s "$url/time/time.asp")" = t ]; }
for ((i = 0; i < 100; i++)); do
  answers && break
  sleep 0.05
done
answers || fail "run does not answer"
[ "$(cat "$work/run.out")" = "$prefix" ] || fail "run printed '$(cat "$work/run.out")', not its prefix"
kill -TERM "$runner"
wait "$runner" || fail "run ended with an error after TERM"
[ ! -e "$prefix" ] || fail "run left $prefix behind"
curl -s "$url/time/time.asp" >/dev/null && fail "nginx still answers after run ended"

# Refused before anything starts.
for args in "--date \$x --time 1" "--date 1" "--port 0" "--port 70000" "--port x" "--delay 1" \
  "--date 1 --time 2 --delay 1e3" "--date 1 --time 2 --delay -1"; do
  # shellcheck disable=SC2086 # the words of each case are meant to split
  if start $args >/dev/null 2>&1; then
    stop
    fail "start $args was accepted"
  fi
  [ ! -e "$prefix/nginx.pid" ] || fail "start $args left a pid file"
done

echo "PASS"
