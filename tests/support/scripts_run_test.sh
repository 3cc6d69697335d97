#!/usr/bin/env bash
# scripts/run builds with TARVO_JOBS jobs, checks only the packages that building and running need
# and starts the program with its arguments. A copy of scripts/run and scripts/setup runs with
# cmake, dpkg-query and the program replaced by recorders.
#   scripts_run_test.sh <source folder>
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/repo/scripts" "$tmp/repo/build/release" "$tmp/bin"
cp "$src/scripts/run" "$src/scripts/setup" "$tmp/repo/scripts/"
cat >"$tmp/bin/cmake" <<'X'
#!/bin/sh
echo "cmake $*" >>"$RECORD/cmake"
X
cat >"$tmp/bin/dpkg-query" <<'X'
#!/bin/sh
echo "$3" >>"$RECORD/packages"
echo "install ok installed"
X
cat >"$tmp/repo/build/release/tarvo" <<'X'
#!/bin/sh
printf '[%s]' "$@" >"$RECORD/program"
X
chmod +x "$tmp/bin/cmake" "$tmp/bin/dpkg-query" "$tmp/repo/build/release/tarvo"
RECORD=$tmp PATH=$tmp/bin:$PATH TARVO_JOBS=37 DISPLAY=:9 "$tmp/repo/scripts/run" -nomessagebox "tarvo://a b"

fail() { echo "scripts/run: $*" >&2; exit 1; }
grep -q -- "--build build/release -j 37 " "$tmp/cmake" || fail "TARVO_JOBS not honoured: $(cat "$tmp/cmake")"
[ "$(cat "$tmp/program")" = "[-nomessagebox][tarvo://a b]" ] || fail "arguments changed: $(cat "$tmp/program")"
for p in libsdl2-dev libcurl4-openssl-dev libssl-dev libgl1-mesa-dri libfreetype-dev chromium-headless-shell cmake; do
  grep -qx "$p" "$tmp/packages" || fail "does not install $p"
done
for p in libgtest-dev libbenchmark-dev clang rapidjson-dev; do
  if grep -qx "$p" "$tmp/packages"; then fail "installs the test tool $p"; fi
done
echo "scripts/run: jobs, packages and arguments as expected"
