#!/usr/bin/env bash
# Runs a command with the loopback HTTP fixture up; its address is in XIAOSHI_TEST_HTTP_BASE.
#   with_http_fixture.sh COMMAND...
set -euo pipefail
# shellcheck source=../../lib/e2e.sh
source "$(dirname "$0")/../../lib/e2e.sh"
out=$(mktemp "${TMPDIR:-/tmp}/xiaoshi-http.XXXXXX")
python3 "$test_service_py" --mode fixture --ready - >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$out"' EXIT
wait_for 5 test -s "$out" || true
port=$(head -n1 "$out")
[[ $port =~ ^[0-9]+$ ]] || {
  echo "with_http_fixture: the fixture did not start" >&2
  exit 1
}
# A port that was free a moment ago and has nobody listening.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export XIAOSHI_TEST_HTTP_BASE=http://127.0.0.1:$port XIAOSHI_TEST_CLOSED_BASE=http://127.0.0.1:$closed
"$@"
