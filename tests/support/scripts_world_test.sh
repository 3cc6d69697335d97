#!/usr/bin/env bash
# scripts/world runs the world and the client of a built tree: the world serves on its ports, the
# client's configuration and asset requests reach it, a second run in the same folder ends without
# touching the running one's files, and SIGTERM ends the client and the world with code 0. The
# tree's own programs are run (TARVO_RUN_TREE) on free ports (TARVO_WORLD_PORT=0), headless, in a
# fresh home folder.
#   scripts_world_test.sh <source folder> <build folder>
set -euo pipefail
src=$1
build=$2
# Inside the build folder: the client is linked into the run folder, not copied.
tmp=$(mktemp -d "$build/scripts-world.XXXXXX")
script=
cleanup() {
  if [ -n "$script" ]; then kill -TERM "$script" 2>/dev/null || true; wait "$script" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "scripts/world: $*" >&2
  for f in "$tmp/out" "$tmp/err" "$tmp/run/world.log"; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }; done
  exit 1
}
home=$tmp/home
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.local/state"
# The client's own runtime folder: its single-instance pipe never meets another test's client.
mkdir -m 700 "$home/run"
world_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
  XDG_RUNTIME_DIR="$home/run"
  TARVO_RUN_TREE="$build" TARVO_RUN_FOLDER="$tmp/run" TARVO_WORLD_PORT=0 ASAN_OPTIONS=detect_leaks=0)

# Polls for a condition, 0.1 s at a time, at most the given number of seconds.
until_true() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do
    "$@" && return 0
    kill -0 "$script" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
logged() { [ -f "$tmp/run/world.log" ] && grep -q -- "$1" "$tmp/run/world.log"; }
requests_logged() { logged "^web 0 < [A-Z]* /api3/config_cache2" && logged "^assets 0 < GET "; }

"${world_env[@]}" "$src/scripts/world" -nomessagebox >"$tmp/out" 2>"$tmp/err" &
script=$!
until_true 60 test -s "$tmp/run/world.ready" || fail "the world did not get ready"
web=$(sed -n 's/^web 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/run/world.ready")
presence=$(sed -n 's/^presence \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$tmp/run/world.ready")
[ -n "$web" ] && [ "$web" != 0 ] && [ -n "$presence" ] || fail "ready file: $(cat "$tmp/run/world.ready")"

# The world serves: its routing answer names its presence server.
exec 3<>"/dev/tcp/127.0.0.1/$web"
printf 'GET /api2j/do/get_routing?user_id=17 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
routing=$(cat <&3)
exec 3<&-
grep -q "\"presense_connection\":\"$presence\"" <<<"$routing" || fail "routing: $routing"

until_true 240 requests_logged || fail "the client's configuration and asset requests did not reach the world"

# A second run in the same folder ends at once and leaves the running world's files alone.
cp "$tmp/run/world.ready" "$tmp/ready.before"
second=0
"${world_env[@]}" "$src/scripts/world" -nomessagebox >/dev/null 2>"$tmp/second.err" || second=$?
[ "$second" = 1 ] || fail "a second run ended with $second: $(cat "$tmp/second.err")"
grep -q "already runs" "$tmp/second.err" || fail "second run: $(cat "$tmp/second.err")"
cmp -s "$tmp/ready.before" "$tmp/run/world.ready" || fail "a second run changed the running world's ready file"
logged "^web 0 < [A-Z]* /api3/config_cache2" || fail "a second run emptied the running world's log"

kill -TERM "$script"
status=0
wait "$script" || status=$?
script=
[ "$status" = 0 ] || fail "the client ended with code $status"
grep -q "the world ended with code" "$tmp/err" && fail "$(grep "the world ended" "$tmp/err")"
grep -q "ERROR: AddressSanitizer\|runtime error:" "$tmp/err" && fail "a sanitizer report"
echo "scripts/world: the world served, the client's requests reached it, both ended with code 0"
