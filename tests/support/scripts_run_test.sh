#!/usr/bin/env bash
# scripts/run with no argument runs the client against the local world (scripts/world): the release
# tree is built with the world, only the packages of building and running are checked, the world gets
# its ports and TARVO_WORLD_ARGS, data.big is packed in the run folder and the client runs there with
# the arguments; TARVO_RUN_TREE builds nothing; TARVO_WORLD=0 runs the tree's client alone. Copies of
# the scripts run with cmake, dpkg-query, the world and the program replaced by recorders.
#   scripts_run_test.sh <source folder>
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "scripts/run: $*" >&2; exit 1; }
repo=$tmp/repo
mkdir -p "$repo/scripts" "$tmp/bin" "$tmp/rec"
cp "$src/scripts/run" "$src/scripts/world" "$src/scripts/setup" "$repo/scripts/"
cat >"$tmp/bin/cmake" <<'X'
#!/bin/sh
echo "cmake $*" >>"$RECORD/cmake"
X
cat >"$tmp/bin/dpkg-query" <<'X'
#!/bin/sh
echo "$3" >>"$RECORD/packages"
echo "install ok installed"
X
# A tree of recorders: the world writes its ready file (free ports when asked for 0) and waits for
# SIGTERM; --pack writes data.big; the program records its arguments and folder.
make_tree() {
  mkdir -p "$1/tools/world"
  cat >"$1/tools/world/world" <<'X'
#!/usr/bin/env bash
if [ "$1" = --pack ]; then
  printf '[%s]' "$@" >"$RECORD/pack"
  echo packed >"$2/data.big"
  exit 0
fi
{ printf "[%s]" "$@"; echo; } >"$RECORD/world"
ready=
while [ $# -gt 0 ]; do [ "$1" = --ready ] && ready=$2; shift; done
trap 'echo stopped >>"$RECORD/world"; exit 0' TERM
echo "web 127.0.0.1:5001" >"$ready"
while :; do sleep 0.05; done
X
  cat >"$1/tarvo" <<'X'
#!/bin/sh
{ printf "[%s]" "$@"; echo; } >"$RECORD/program"
pwd >>"$RECORD/program"
X
  chmod +x "$1/tools/world/world" "$1/tarvo"
}
make_tree "$repo/build/release"
chmod +x "$tmp/bin/cmake" "$tmp/bin/dpkg-query"
# The scripts' settings of the caller's environment are left out: each case gives its own.
run() {
  env -u TARVO_JOBS -u TARVO_RUN_FOLDER -u TARVO_RUN_TREE -u TARVO_TESTS -u TARVO_WORLD -u TARVO_WORLD_ARGS \
    -u TARVO_WORLD_PORT RECORD="$tmp/rec" PATH="$tmp/bin:$PATH" DISPLAY=:9 "$@"
}
no_test_tools() {
  for p in libgtest-dev libbenchmark-dev clang rapidjson-dev; do
    if grep -qx "$p" "$tmp/rec/packages"; then fail "installs the test tool $p"; fi
  done
}
runtime_packages() {
  for p in libsdl2-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libgl1-mesa-dri libfreetype-dev \
    chromium-headless-shell cmake; do
    grep -qx "$p" "$tmp/rec/packages" || fail "does not install $p"
  done
}

# No setting: the world's run, built in the release tree, in build/world on the default ports.
run TARVO_JOBS=37 "$repo/scripts/run" -nomessagebox "tarvo://a b"
grep -q -- "--build build/release -j 37 --target tarvo tarvo_data_big world" "$tmp/rec/cmake" ||
  fail "the world is not built: $(cat "$tmp/rec/cmake")"
runtime_packages
no_test_tools
[ "$(head -n 1 "$tmp/rec/world")" = "[--ports][47400,47401,47402,47403][--ready][build/world/world.ready][--log][build/world/world.log]" ] ||
  fail "world arguments: $(cat "$tmp/rec/world")"
grep -qx stopped "$tmp/rec/world" || fail "the world was not stopped when the client ended"
grep -q -- "^\[--pack\]\[build/world\]\[--ready\]\[build/world/world.ready\]" "$tmp/rec/pack" ||
  fail "pack: $(cat "$tmp/rec/pack")"
[ "$(cat "$tmp/rec/program")" = "[-nomessagebox][tarvo://a b]
$repo/build/world" ] || fail "client: $(cat "$tmp/rec/program")"
[ -s "$repo/build/world/data.big" ] || fail "no data.big in the run folder"

# A built tree, a run folder named from the caller's folder, free ports and the world's own arguments:
# nothing installed or built.
rm -f "$tmp/rec/"*
make_tree "$tmp/tree"
(cd "$tmp" && run TARVO_RUN_TREE=tree TARVO_RUN_FOLDER=runs/one TARVO_WORLD_PORT=0 \
  TARVO_WORLD_ARGS="--latest 9.9.9 --bundle /b" "$repo/scripts/run")
[ ! -e "$tmp/rec/cmake" ] && [ ! -e "$tmp/rec/packages" ] || fail "a given tree was built or installed for"
[ "$(head -n 1 "$tmp/rec/world")" = "[--ports][0,0,0,0][--ready][$tmp/runs/one/world.ready][--log][$tmp/runs/one/world.log][--latest][9.9.9][--bundle][/b]" ] ||
  fail "world arguments: $(cat "$tmp/rec/world")"
[ "$(cat "$tmp/rec/program")" = "[]
$tmp/runs/one" ] || fail "client: $(cat "$tmp/rec/program")"

# TARVO_WORLD=0: the release tree's client alone, in its tree, without the world.
rm -f "$tmp/rec/"*
run TARVO_WORLD=0 TARVO_JOBS=5 "$repo/scripts/run" -nomessagebox
grep -q -- "--build build/release -j 5 --target tarvo tarvo_data_big$" "$tmp/rec/cmake" ||
  fail "TARVO_WORLD=0 build: $(cat "$tmp/rec/cmake")"
runtime_packages
no_test_tools
[ ! -e "$tmp/rec/world" ] || fail "TARVO_WORLD=0 started the world"
[ "$(cat "$tmp/rec/program")" = "[-nomessagebox]
$repo/build/release" ] || fail "TARVO_WORLD=0 client: $(cat "$tmp/rec/program")"
echo "scripts/run: the world's run, a given tree and the client alone as expected"
