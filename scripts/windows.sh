#!/usr/bin/env bash
# The Windows program, cross-built here with Debian's mingw-w64 and run under Wine.
#   deps     builds what it links and ships (x264, LAME, FFmpeg, Qt 5.15) from Debian's own
#            sources into the cache; takes an hour or more, resumes where it stopped
#   status   which of them are built, and how long each took
# The cache is $VANDREL_WIN_CACHE (default ~/.cache/vandrel-windows): src/ holds the unpacked
# Debian source packages, build/ the build trees, prefix/ what they install.
# VANDREL_WIN_JOBS sets make's -j (default 2: the machine is shared with other work).
set -euo pipefail
shopt -s inherit_errexit

CACHE=${VANDREL_WIN_CACHE:-$HOME/.cache/vandrel-windows}
SRC=$CACHE/src
BUILD=$CACHE/build
PREFIX=$CACHE/prefix
JOBS=${VANDREL_WIN_JOBS:-2}
HOST=x86_64-w64-mingw32

# The posix thread model: the win32 one of Debian's mingw-w64 GCC has no std::thread,
# std::mutex nor std::condition_variable, which Qt and we use.
PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
          binutils-mingw-w64-x86-64 nasm pkg-config dpkg-dev wine wine64 nsis zip xvfb xauth
          make perl python3 cmake g++)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# Other work on this machine may hold apt's locks for a while.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }

apt_update() {
  local i
  for i in 1 2 3 4 5 6; do
    apt_get update && return 0
    echo "apt-get update failed (lock held?), retrying in 60 s" >&2; sleep 60
  done
  apt_get update
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt_update
    apt_get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Is Debian's archive the source of a sources.list(.d) URI? Third-party repositories are not
# asked for sources.
is_debian_uri() { [[ $1 =~ ://[^/]*debian\.org/ || $1 =~ /debian(-security)?/?$ ]]; }

# `apt-get source` needs deb-src entries. The machine's own deb entries for Debian's archive are
# mirrored as deb-src (same URIs, suites, components, keys) in a file of ours, so the sources
# are those of the very versions the machine installs.
ensure_deb_src() {
  local files=() f out=/etc/apt/sources.list.d/vandrel-deb-src.sources
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  if [ ${#files[@]} -gt 0 ] &&
     grep -qE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' "${files[@]}"; then
    return 0
  fi
  local text=""
  for f in "${files[@]}"; do
    case $f in
      *.sources)
        # deb822: stanzas separated by blank lines; keep those of type deb from Debian.
        text+=$(awk -v RS='' -v ORS='\n\n' '
          /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t\n]|$)/ &&
          /(^|\n)URIs:[^\n]*(debian\.org\/|\/debian(-security)?\/?([ \t\n]|$))/ {
            n = split($0, lines, "\n"); s = ""
            for (i = 1; i <= n; i++) {
              if (lines[i] ~ /^#/) continue
              if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
              s = s lines[i] "\n"
            }
            print s
          }' "$f")$'\n\n'
        ;;
      *)
        local line uri
        while read -r line; do
          [[ $line =~ ^deb[[:space:]] ]] || continue
          uri=$(sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/' <<<"$line")
          is_debian_uri "$uri" || continue
          # In the one-line format; the deb822 file gets it as a stanza.
          local opts rest
          opts=$(sed -nE 's/^deb[[:space:]]+\[([^]]*)\].*/\1/p' <<<"$line")
          rest=$(sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+//' <<<"$line")
          text+="Types: deb-src"$'\n'"URIs: $uri"$'\n'"Suites: ${rest%% *}"$'\n'
          text+="Components: ${rest#* }"$'\n'
          [[ $opts =~ signed-by=([^[:space:]]+) ]] && text+="Signed-By: ${BASH_REMATCH[1]}"$'\n'
          text+=$'\n'
        done < "$f"
        ;;
    esac
  done
  text=$(sed '/^$/N;/^\n$/D' <<<"$text")
  if ! grep -q '^Types: deb-src' <<<"$text"; then
    echo "no deb entry for Debian's archive in the apt sources; cannot add deb-src" >&2; exit 1
  fi
  echo "adding $out:"; echo "$text"
  printf '# Sources of the Debian archive this machine installs from (scripts/windows.sh).\n%s\n' \
    "$text" | as_root tee "$out" >/dev/null
  apt_update
}

# Compilers named by the plain triplet (as x264's and FFmpeg's --cross-prefix and Qt's
# CROSS_COMPILE build them) that are the posix ones, whatever update-alternatives says.
setup_toolbin() {
  mkdir -p "$CACHE/toolbin"
  local t
  for t in gcc g++ c++ cpp gcc-ar gcc-nm gcc-ranlib; do
    ln -sfn "/usr/bin/$HOST-$t-posix" "$CACHE/toolbin/$HOST-$t"
  done
  export PATH=$CACHE/toolbin:$PATH
}

# Unpacks Debian's source package $1 (Debian's patches applied) into src/$1/; prints its tree.
fetch_source() {
  local pkg=$1 dir=$SRC/$1
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && apt-get source "$pkg") >&2
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

src_version() { dpkg-parsechangelog -l "$1/debian/changelog" -S Version; }

# Keeps the licence texts, Debian's copyright file and the source package's name and version
# of a dependency in prefix/licenses/, for the installer and the about box.
keep_licenses() {
  local name=$1 tree=$2; shift 2
  local lic=$PREFIX/licenses pkg ver f
  mkdir -p "$lic/$name"
  for f in "$@"; do cp "$tree/$f" "$lic/$name/"; done
  cp "$tree/debian/copyright" "$lic/$name/debian-copyright"
  pkg=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Source)
  ver=$(src_version "$tree")
  touch "$lic/SOURCES.txt"
  { grep -v "^$name:" "$lic/SOURCES.txt" || true
    echo "$name: Debian source package $pkg $ver"; } > "$lic/SOURCES.txt.new"
  mv "$lic/SOURCES.txt.new" "$lic/SOURCES.txt"
}

# A build tree whose configure never finished is started again; one that was configured is
# kept, so that make carries on where it was stopped.
fresh_build_dir() {
  local dir=$BUILD/$1
  [ -f "$dir/.configured" ] || rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}

# Runs dependency $1's build function unless its stamp is there; records the time it took.
step() {
  local name=$1
  if [ -f "$PREFIX/.done-$name" ]; then echo "== $name: already built"; return 0; fi
  echo "== $name: building ($(date))"
  local t0 t1
  t0=$(date +%s)
  "build_$name"
  t1=$(date +%s)
  touch "$PREFIX/.done-$name"
  echo "$name $((t1 - t0))" >> "$CACHE/build-times.txt"
  echo "== $name: done in $((t1 - t0)) s"
}

build_x264() {
  local tree dir
  tree=$(fetch_source x264)
  dir=$(fresh_build_dir x264)
  cd "$dir"
  if [ ! -f .configured ]; then
    "$tree/configure" --prefix="$PREFIX" --host=$HOST --cross-prefix=$HOST- \
      --enable-static --disable-cli --enable-pic
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses x264 "$tree" COPYING
}

build_lame() {
  local tree dir
  tree=$(fetch_source lame)
  dir=$(fresh_build_dir lame)
  cd "$dir"
  if [ ! -f .configured ]; then
    "$tree/configure" --prefix="$PREFIX" --host=$HOST --enable-static --disable-shared \
      --disable-frontend --disable-gtktest --disable-dependency-tracking \
      --disable-maintainer-mode
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses lame "$tree" COPYING LICENSE
}

# Static ffmpeg.exe and ffprobe.exe: -static also links libwinpthread and libgcc in, so they
# need no DLL beside them. Only our prefix's .pc files are seen, never the build machine's.
build_ffmpeg() {
  local tree dir
  tree=$(fetch_source ffmpeg)
  dir=$(fresh_build_dir ffmpeg)
  cd "$dir"
  if [ ! -f .configured ]; then
    PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH= \
    "$tree/configure" --prefix="$PREFIX/ffmpeg" --arch=x86_64 --target-os=mingw32 \
      --cross-prefix=$HOST- --pkg-config=pkg-config --pkg-config-flags=--static \
      --enable-gpl --enable-libx264 --enable-libmp3lame \
      --enable-static --disable-shared --disable-doc --disable-debug \
      --disable-ffplay --disable-sdl2 \
      --extra-cflags="-I$PREFIX/include" --extra-ldflags="-L$PREFIX/lib -static"
    touch .configured
  fi
  PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig make -j"$JOBS"
  make install
  keep_licenses ffmpeg "$tree" COPYING.GPLv2 COPYING.LGPLv2.1 LICENSE.md
}

# Qt for Windows with host tools (qmake, moc, rcc, uic) for this machine. TLS through Windows'
# own Schannel, so no OpenSSL to ship; desktop OpenGL from opengl32.dll, so no ANGLE.
# Debian's source leaves out the Wintab header (not free), which tablet events on Windows are
# built on; a pen then acts as a mouse, which is all we need.
build_qtbase() {
  local tree dir
  tree=$(fetch_source qtbase-opensource-src)
  dir=$(fresh_build_dir qtbase)
  cd "$dir"
  if [ ! -f .configured ]; then
    "$tree/configure" -prefix "$PREFIX/qt" -opensource -confirm-license -release -shared \
      -platform linux-g++ -xplatform win32-g++ -device-option CROSS_COMPILE=$HOST- \
      -nomake examples -nomake tests -no-pkg-config \
      -opengl desktop -schannel -no-openssl -no-dbus -no-icu \
      -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz \
      -no-feature-sql -no-feature-tabletevent
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses qt "$tree" LICENSE.LGPL3 LICENSE.GPL2 LICENSE.GPL3 LICENSE.FDL
}

# A Qt module built with the qmake installed by build_qtbase.
build_qt_module() {
  local name=$1 pkg=$2 tree dir
  tree=$(fetch_source "$pkg")
  dir=$(fresh_build_dir "$name")
  cd "$dir"
  if [ ! -f .configured ]; then
    "$PREFIX/qt/bin/qmake" "$tree/$name.pro"
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses "$name" "$tree"
}

# Windows Media Foundation and DirectShow back ends.
build_qtmultimedia() { build_qt_module qtmultimedia qtmultimedia-opensource-src; }
# For the WebP plugin.
build_qtimageformats() { build_qt_module qtimageformats qtimageformats-opensource-src; }

DEPS=(x264 lame ffmpeg qtbase qtmultimedia qtimageformats)
# What each one links against, so that a failure skips only what cannot be built without it.
needs() {
  case $1 in
    ffmpeg) echo x264 lame ;;
    qtmultimedia|qtimageformats) echo qtbase ;;
  esac
}

summary() {
  local line="" name t
  for name in "${DEPS[@]}"; do
    t=$(awk -v n="$name" '$1 == n { t = $2 } END { print t }' "$CACHE/build-times.txt" 2>/dev/null)
    if [ -f "$PREFIX/.done-$name" ]; then line+="$name ${t:-?}s, "; else line+="$name -, "; fi
  done
  echo "build times: ${line%, }"
}

case "${1:-}" in
  deps)
    install_missing "${PACKAGES[@]}"
    ensure_deb_src
    mkdir -p "$SRC" "$BUILD" "$PREFIX"
    setup_toolbin
    # A name of only some of the dependencies builds just those (still in order).
    only=("${@:2}")
    failed=()
    for name in "${DEPS[@]}"; do
      if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
      missing=""
      for need in $(needs "$name"); do
        [ -f "$PREFIX/.done-$need" ] || missing+=" $need"
      done
      if [ -n "$missing" ]; then
        echo "== $name: skipped, needs$missing"; failed+=("$name"); continue
      fi
      # One that fails leaves the others to build: an hour of Qt is not lost to a plugin.
      # (Not `(step) || ...`: errexit would then be off inside the whole step.)
      set +e; (set -e; step "$name"); rc=$?; set -e
      [ $rc -eq 0 ] || { echo "== $name: FAILED ($rc)"; failed+=("$name"); }
    done
    summary
    if [ ${#failed[@]} -gt 0 ]; then echo "not built: ${failed[*]}" >&2; exit 1; fi
    ;;
  status)
    for name in "${DEPS[@]}"; do
      if [ -f "$PREFIX/.done-$name" ]; then echo "$name: built"; else echo "$name: not built"; fi
    done
    if [ -f "$CACHE/build-times.txt" ]; then echo "build-times.txt:"; cat "$CACHE/build-times.txt"; fi
    [ -f "$PREFIX/licenses/SOURCES.txt" ] && cat "$PREFIX/licenses/SOURCES.txt"
    summary
    ;;
  build|package|test)
    echo "$1: not yet" >&2; exit 2
    ;;
  *)
    echo "usage: $0 deps [NAME...]|build|package|test|status" >&2; exit 2
    ;;
esac
