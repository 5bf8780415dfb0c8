#!/usr/bin/env bash
# Installs build/vandrel_*.deb (made by `scripts/dev.sh deb`) into this machine with apt, as a
# user would, runs the installed programs from /usr/bin, then removes the package again.
# Refuses to run where a vandrel package is already installed, so that the machine is left as
# it was found. Needs root or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
fail() { echo "check_deb: $*" >&2; exit 1; }

debs=(build/vandrel_*.deb)
[ -f "${debs[0]}" ] || fail "no build/vandrel_*.deb: run scripts/dev.sh deb first"
[ ${#debs[@]} -eq 1 ] || fail "more than one package in build/: ${debs[*]}"
deb="$PWD/${debs[0]}"
if dpkg-query -W -f='${Status}' vandrel 2>/dev/null | grep -q 'install ok installed'; then
  fail "a vandrel package is installed already; remove it first (apt remove vandrel)"
fi

version="$(dpkg-deb -f "$deb" Version)"
echo "== $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

work="$(mktemp -d)"
cleanup() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y vandrel >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"

step() { echo "== $*"; }

step "installed files"
dpkg -L vandrel | grep -E '^/usr/(bin|share/(applications|doc/vandrel|metainfo|man/man1|vandrel/assets)|share/icons/hicolor/[0-9]+x[0-9]+/apps)/.' || true
for doc in copyright changelog.gz; do
  [ -s "/usr/share/doc/vandrel/$doc" ] || fail "the package has no /usr/share/doc/vandrel/$doc"
done
zcat /usr/share/doc/vandrel/changelog.gz | head -1 | grep -q "^vandrel ($version)" || fail "the changelog does not start with version $version"

# A fresh user: no display, an empty home.
export HOME="$work/home"
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CACHE_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
cd "$work"

step "version without a display"
[ "$(command -v vandrel)" = /usr/bin/vandrel ] || fail "vandrel is not /usr/bin/vandrel on PATH"
[ "$(/usr/bin/vandrel-cli --version)" = "vandrel-cli $version" ] || fail "vandrel-cli --version: $(/usr/bin/vandrel-cli --version 2>&1)"
[ "$(/usr/bin/vandrel --version)" = "vandrel $version" ] || fail "vandrel --version: $(/usr/bin/vandrel --version 2>&1)"
echo "vandrel $version, vandrel-cli $version"

step "window start-up (offscreen)"
QT_QPA_PLATFORM=offscreen VANDREL_QUIT_AFTER_SHOW=1 timeout 60 /usr/bin/vandrel >start.txt || fail "the window did not start: $(cat start.txt)"
grep -q '^startup_ms=' start.txt || fail "the window did not show: $(cat start.txt)"
[ -d "$HOME/.cache/vandrel/app/temp" ] || fail "no temporary folder in ~/.cache/vandrel"
tr '\n' ' ' <start.txt; echo

step "a job with ffmpeg from PATH"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 \
  -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest clip.mp4
/usr/bin/vandrel-cli probe --kind video clip.mp4 || fail "probe failed"
out="$(/usr/bin/vandrel-cli loop -o looped.mp4 --repeat 2 clip.mp4 | tail -1)"
[ "$out" = "$work/looped.mp4" ] && [ -s "$out" ] || fail "loop did not write looped.mp4 (said: $out)"
echo "$out"

step "desktop entry, metadata, man page"
desktop-file-validate /usr/share/applications/*.desktop
appstreamcli validate --pedantic --no-net /usr/share/metainfo/*.metainfo.xml
MANPAGER=cat MANWIDTH=100 man vandrel-cli | head -5

echo "check_deb: the installed package works"
