#!/usr/bin/env bash
# scripts/world builds the release tree with the world, starts the world on the fixed ports, packs
# build/world/data.big, runs the client there with the arguments and stops the world when the client
# ends. A copy of scripts/world and scripts/setup runs with cmake, dpkg-query, the world and the
# program replaced by recorders.
#   scripts_world_test.sh <source folder>
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/repo/scripts" "$tmp/repo/build/release" "$tmp/bin"
cp "$src/scripts/world" "$src/scripts/setup" "$tmp/repo/scripts/"
cat >"$tmp/bin/cmake" <<'X'
#!/bin/sh
echo "cmake $*" >>"$RECORD/cmake"
X
cat >"$tmp/bin/dpkg-query" <<'X'
#!/bin/sh
echo "install ok installed"
X
cat >"$tmp/repo/build/release/world" <<'X'
#!/usr/bin/env bash
if [ "$1" = "--pack" ]; then
  echo "pack $*" >>"$RECORD/world"
  echo big >"$2/data.big"
  exit 0
fi
echo "serve $*" >>"$RECORD/world"
trap 'echo stopped >>"$RECORD/world"; exit 0' TERM
printf 'web 127.0.0.1:1\npresence 127.0.0.1:2\nroom 127.0.0.1:3\nassets 127.0.0.1:4\n' >"$4"
while true; do sleep 0.05; done
X
cat >"$tmp/repo/build/release/tarvo" <<'X'
#!/bin/sh
printf '[%s]' "$@" >"$RECORD/program"
cat data.big >"$RECORD/data"
X
chmod +x "$tmp/bin/cmake" "$tmp/bin/dpkg-query" "$tmp/repo/build/release/world" "$tmp/repo/build/release/tarvo"
RECORD=$tmp PATH=$tmp/bin:$PATH TARVO_JOBS=5 TARVO_WORLD_PORT=47500 DISPLAY=:9 \
  "$tmp/repo/scripts/world" -nomessagebox "tarvo://a b"

fail() { echo "scripts/world: $*" >&2; exit 1; }
grep -q -- "--build build/release -j 5 --target tarvo tarvo_data_big world" "$tmp/cmake" || fail "build: $(cat "$tmp/cmake")"
grep -q -- "serve --ports 47500,47501,47502,47503 " "$tmp/world" || fail "ports: $(cat "$tmp/world")"
grep -q -- "pack --pack build/world --ready build/world/world.ready" "$tmp/world" || fail "pack: $(cat "$tmp/world")"
[ "$(cat "$tmp/program")" = "[-nomessagebox][tarvo://a b]" ] || fail "arguments changed: $(cat "$tmp/program")"
[ "$(cat "$tmp/data")" = "big" ] || fail "the client did not run beside the run's data.big"
[ "$(tail -n 1 "$tmp/world")" = "stopped" ] || fail "the world was not stopped: $(cat "$tmp/world")"
echo "scripts/world: build, ports, pack, arguments and stop as expected"
