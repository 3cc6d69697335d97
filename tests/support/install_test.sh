#!/usr/bin/env bash
# `cmake --install` of a built tree gives the installed layout: the program and data.big in
# lib/tarvoland/, bin/tarvo a link to it, the desktop entry, the icons in every hicolor size, the
# metainfo and the package's documents; the desktop entry and the metainfo pass their validators;
# the installed program answers -help from another folder, and started from bin/tarvo against the
# local world it reaches the sign-in form and writes nothing below the prefix.
#   install_test.sh <source folder> <build folder>
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d "$build/install-test.XXXXXX")
world=
client=
cleanup() {
  for p in $client $world; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "install: $*" >&2
  for f in "$tmp/out" "$tmp/err" "$tmp/run/world.log"; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  exit 1
}
id=land.tarvo.Tarvoland
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# The layout.
for f in lib/tarvoland/tarvo lib/tarvoland/data.big lib/tarvoland/tarvo.installed share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
         share/doc/tarvoland/copyright share/doc/tarvoland/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/lib/tarvoland/tarvo" ] || fail "lib/tarvoland/tarvo is not a program"
[ -L "$prefix/bin/tarvo" ] || fail "bin/tarvo is not a link"
[ "$(readlink "$prefix/bin/tarvo")" = ../lib/tarvoland/tarvo ] || fail "bin/tarvo points at $(readlink "$prefix/bin/tarvo")"
# Each hicolor picture is a PNG of its folder's size (the width and height of its header).
for size in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "the ${size}x${size} icon is not installed"
  header=$(od -An -tx1 -j12 -N12 "$png" | tr -d ' \n')
  printf -v want '49484452%08x%08x' "$size" "$size"
  [ "$header" = "$want" ] || fail "the ${size}x${size} icon's header is $header"
done

# The validators, and the names that tie the entry, the icon, the window class and the links together.
desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$tmp/appstream" 2>&1 ||
  fail "appstreamcli rejects the metainfo: $(cat "$tmp/appstream")"
for line in "Exec=tarvo %u" "Icon=$id" "StartupWMClass=$id" "Categories=Network;Chat;" \
            "MimeType=x-scheme-handler/tarvo;"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks \"$line\""
done
for lang in de fr es pt tr; do
  for key in GenericName Comment; do
    grep -q "^$key\[$lang\]=" "$desktop" || fail "the desktop entry has no $key in $lang"
  done
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch the desktop entry"
grep -qF "\"$id\"" "$src/src/port/desktop/desktop_displays.h" || fail "the window class is not the desktop entry's name"

# A fresh home: the program's data goes there, never below the prefix.
home=$tmp/home
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.local/state" "$tmp/elsewhere"
mkdir -m 700 "$home/run"
env_run=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
  XDG_RUNTIME_DIR="$home/run" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0)
(cd "$tmp/elsewhere" && "${env_run[@]}" "$prefix/bin/tarvo" -help >"$tmp/out" 2>"$tmp/err") ||
  fail "bin/tarvo -help ended with code $?"
grep -q -- "-help" "$tmp/out" "$tmp/err" || fail "bin/tarvo -help printed no switches"

# The local world on free ports, and the installed data.big pointed at it. Set-up, not a user's
# step: it stands for a package built with these connection settings.
mkdir -p "$tmp/run"
"$build/tools/world/world" --ports 0,0,0,0 --ready "$tmp/run/world.ready" --log "$tmp/run/world.log" &
world=$!
for _ in $(seq 300); do [ -s "$tmp/run/world.ready" ] && break; sleep 0.1; done
[ -s "$tmp/run/world.ready" ] || fail "the world did not get ready"
"$build/tools/world/world" --pack "$tmp/run" --ready "$tmp/run/world.ready" --content "$src/content" \
  --generated "$build/content-generated" || fail "the world's pack failed"
cp "$tmp/run/data.big" "$prefix/lib/tarvoland/data.big"
touch "$tmp/marker"
(cd "$tmp/elsewhere" && exec "${env_run[@]}" "$prefix/bin/tarvo" -nomessagebox >"$tmp/out" 2>"$tmp/err") &
client=$!
reached=0
for _ in $(seq 2400); do
  if grep -q "^web [0-9]* < GET /[a-z][a-z]/login" "$tmp/run/world.log" 2>/dev/null; then reached=1; break; fi
  kill -0 "$client" 2>/dev/null || fail "the installed program ended before the sign-in form"
  sleep 0.1
done
[ "$reached" = 1 ] || fail "the installed program did not reach the sign-in form"
kill -TERM "$client"
status=0
wait "$client" || status=$?
client=
[ "$status" = 0 ] || fail "the installed program ended with code $status"
written=$(find "$prefix" -newer "$tmp/marker" -print)
[ -z "$written" ] || fail "the program wrote below the prefix: $written"
[ -n "$(ls -A "$home/.local/share")" ] || fail "the program wrote nothing into its data folder"
echo "install: the installed layout is whole, its entries validate, and the installed program ran from bin/tarvo"
