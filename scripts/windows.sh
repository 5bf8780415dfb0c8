#!/usr/bin/env bash
# The Windows program, cross-built here with Debian's mingw-w64 and run under Wine.
#   deps     builds what it links and ships (x264, LAME, FFmpeg, Qt 5.15) from Debian's own
#            sources into the cache; takes an hour or more, resumes where it stopped
#   build    cross-compiles vandrel.exe and vandrel-cli.exe (same CMake project, warnings are
#            errors) into $VANDREL_WIN_BUILD (default build-windows/ in the clone)
#   package  build-windows/vandrel-windows-x64.zip and the per-user installer
#            build-windows/vandrel-setup-x64.exe
#   test     the packaged programs under Wine (on Xvfb when there is no display): real jobs
#            on media the test makes, read back with this machine's ffprobe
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
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WIN_BUILD=${VANDREL_WIN_BUILD:-$ROOT/build-windows}
PACKAGE_DIR=$WIN_BUILD/package/Vandrel
WINEPREFIX_DIR=${VANDREL_WINEPREFIX:-$CACHE/wine}

# The posix thread model: the win32 one of Debian's mingw-w64 GCC has no std::thread,
# std::mutex nor std::condition_variable, which Qt and we use.
PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
          binutils-mingw-w64-x86-64 nasm pkg-config dpkg-dev wine wine64 nsis zip xvfb xauth
          make perl python3 cmake g++ patch)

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

# Our own fixes to a dependency's source (dist/windows/patches/NAME-*.patch). Their checksum
# is kept in the dependency's stamp, so a changed or new fix builds it again (make resumes in
# the kept build tree, so only what the fix touches is compiled).
patches_of() { find "$ROOT/dist/windows/patches" -name "$1-*.patch" 2>/dev/null | sort; }
recipe_of() {
  local files
  files=$(patches_of "$1")
  [ -z "$files" ] && return 0
  # shellcheck disable=SC2086
  cat $files | sha256sum | cut -d' ' -f1
}
apply_patches() {
  local name=$1 tree=$2 p
  for p in $(patches_of "$name"); do
    if patch -d "$tree" -p1 -R --dry-run -s -f < "$p" >/dev/null 2>&1; then continue; fi
    patch -d "$tree" -p1 -N -s < "$p"
  done
}

# Runs dependency $1's build function unless its stamp is there (and names the same fixes);
# records the time it took.
step() {
  local name=$1
  if [ -f "$PREFIX/.done-$name" ] && [ "$(cat "$PREFIX/.done-$name")" = "$(recipe_of "$name")" ]; then
    echo "== $name: already built"; return 0
  fi
  echo "== $name: building ($(date))"
  local t0 t1
  t0=$(date +%s)
  "build_$name"
  t1=$(date +%s)
  recipe_of "$name" > "$PREFIX/.done-$name"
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

# SDL 2 for ffplay.exe, static so that the player needs no DLL beside it either. Optional:
# without it the previews' ffplay fallback says the player is not there.
build_sdl2() {
  local tree dir
  tree=$(fetch_source libsdl2)
  dir=$(fresh_build_dir sdl2)
  cd "$dir"
  if [ ! -f .configured ]; then
    "$tree/configure" --prefix="$PREFIX" --host=$HOST --enable-static --disable-shared \
      --disable-video-opengles --disable-video-vulkan
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses sdl2 "$tree" LICENSE.txt
}

# Static ffmpeg.exe and ffprobe.exe (and ffplay.exe where SDL 2 was built): -static also links libwinpthread and libgcc in, so they
# need no DLL beside them. Only our prefix's .pc files are seen, never the build machine's.
build_ffmpeg() {
  local tree dir
  tree=$(fetch_source ffmpeg)
  dir=$(fresh_build_dir ffmpeg)
  cd "$dir"
  local player=(--disable-ffplay --disable-sdl2)
  [ -f "$PREFIX/.done-sdl2" ] && player=(--enable-ffplay --enable-sdl2)
  if [ ! -f .configured ]; then
    PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH= \
    "$tree/configure" --prefix="$PREFIX/ffmpeg" --arch=x86_64 --target-os=mingw32 \
      --cross-prefix=$HOST- --pkg-config=pkg-config --pkg-config-flags=--static \
      --enable-gpl --enable-libx264 --enable-libmp3lame \
      --enable-static --disable-shared --disable-doc --disable-debug \
      "${player[@]}" \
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
  # Schannel's libraries are named as on Windows' case-blind disks; mingw-w64 ships them in
  # lower case, which a Linux linker must be given.
  sed -i 's/"-lSecur32" "-lCrypt32"/"-lsecur32" "-lcrypt32"/' "$tree/src/network/ssl/ssl.pri"
  apply_patches qtbase "$tree"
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

# A Qt module built with the qmake installed by build_qtbase; further arguments go to qmake
# (after "--": the module's configure options).
build_qt_module() {
  local name=$1 pkg=$2 tree dir
  shift 2
  tree=$(fetch_source "$pkg")
  dir=$(fresh_build_dir "$name")
  cd "$dir"
  if [ ! -f .configured ]; then
    "$PREFIX/qt/bin/qmake" "$tree/$name.pro" "$@"
    touch .configured
  fi
  make -j"$JOBS"
  make install
  keep_licenses "$name" "$tree"
}

# The previews' back end on Windows: DirectShow (dsengine.dll), which Qt falls back to when
# the Media Foundation one that QT_MULTIMEDIA_PREFERRED_PLUGINS names is not there. Qt 5.15's
# Media Foundation plug-in is written for MSVC only (MSVC-only access rules, __uuidof on
# interfaces of its own, GUIDs mingw-w64 does not export), so it is not built.
build_qtmultimedia() { build_qt_module qtmultimedia qtmultimedia-opensource-src -- -no-wmf; }

# For the WebP plugin: only a WebP support image needs it (the one shipped is a PNG), so a
# machine whose archive cannot serve this source builds everything else all the same.
build_qtimageformats() { build_qt_module qtimageformats qtimageformats-opensource-src; }

DEPS=(x264 lame sdl2 ffmpeg qtbase qtmultimedia qtimageformats)
OPTIONAL_DEPS=" sdl2 qtimageformats "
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
    # Nothing has finished yet on a new cache: no times file, no time.
    t=$(awk -v n="$name" '$1 == n { t = $2 } END { print t }' "$CACHE/build-times.txt" 2>/dev/null || true)
    if [ -f "$PREFIX/.done-$name" ]; then line+="$name ${t:-?}s, "; else line+="$name -, "; fi
  done
  echo "build times: ${line%, }"
}


deps_present() {
  local name
  for name in "${DEPS[@]}"; do
    [[ $OPTIONAL_DEPS == *" $name "* ]] && continue
    [ -f "$PREFIX/.done-$name" ] || return 1
  done
}

require_deps() {
  if ! deps_present; then
    echo "the Windows dependencies are not built in $CACHE: run '$0 deps' first" >&2; exit 1
  fi
}

do_build() {
  require_deps
  install_missing "${PACKAGES[@]}"
  setup_toolbin
  # RelWithDebInfo would put half a gigabyte of DWARF into the programs; the package ships
  # them stripped anyway.
  cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/dist/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVANDREL_BENCH=OFF -DVANDREL_TESTS=OFF -DVANDREL_WERROR=ON >/dev/null
  cmake --build "$WIN_BUILD" --target vandrel vandrel-cli -j"$JOBS"
}

# The DLLs a PE file imports, as objdump names them.
pe_imports() { $HOST-objdump -p "$1" | sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p'; }

# Windows' own DLLs, which a package must not carry: those Wine builds in (it mirrors the
# system's set), and the API sets that the loader resolves itself.
is_system_dll() {
  local lower=${1,,}
  [[ $lower == api-ms-win-* || $lower == ext-ms-win-* ]] && return 0
  [ -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$lower" ]
}

do_package() {
  require_deps
  [ -f "$WIN_BUILD/vandrel.exe" ] && [ -f "$WIN_BUILD/vandrel-cli.exe" ] || {
    echo "no Windows build in $WIN_BUILD: run '$0 build' first" >&2; exit 1; }
  install_missing "${PACKAGES[@]}"
  local qt=$PREFIX/qt gcc_lib version
  version=$(sed -nE 's/^project\(vandrel VERSION ([0-9.]+).*/\1/p' "$ROOT/CMakeLists.txt")
  gcc_lib=$(dirname "$($HOST-g++-posix -print-libgcc-file-name)")
  rm -rf "$WIN_BUILD/package"; mkdir -p "$PACKAGE_DIR"
  local d=$PACKAGE_DIR
  cp "$WIN_BUILD/vandrel.exe" "$WIN_BUILD/vandrel-cli.exe" "$d/"
  # The programs look for the tools beside themselves.
  cp "$PREFIX/ffmpeg/bin/ffmpeg.exe" "$PREFIX/ffmpeg/bin/ffprobe.exe" "$d/"
  # The preview player, where SDL 2 could be built for it.
  [ -f "$PREFIX/ffmpeg/bin/ffplay.exe" ] && cp "$PREFIX/ffmpeg/bin/ffplay.exe" "$d/"
  cp -r "$ROOT/assets" "$d/assets"
  local m
  for m in Core Gui Widgets Network Multimedia MultimediaWidgets Svg; do
    [ -f "$qt/bin/Qt5$m.dll" ] && cp "$qt/bin/Qt5$m.dll" "$d/"
  done
  # Plug-ins Qt loads from the program's folder: the Windows platform and style, the pictures
  # the window reads (icons, the QRIS image, a WebP one), the previews' Media Foundation and
  # DirectShow players and the sound output.
  local plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll
                 imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qwebp.dll
                 imageformats/qsvg.dll
                 mediaservice/wmfengine.dll mediaservice/dsengine.dll audio/qtaudio_windows.dll
                 audio/qtaudio_wasapi.dll playlistformats/qtmultimedia_m3u.dll bearer/qgenericbearer.dll)
  local p
  for p in "${plugins[@]}"; do
    if [ -f "$qt/plugins/$p" ]; then
      mkdir -p "$d/$(dirname "$p")"; cp "$qt/plugins/$p" "$d/$p"
    fi
  done
  for p in platforms/qwindows.dll mediaservice/dsengine.dll; do
    [ -f "$d/$p" ] || { echo "package: Qt plug-in $p was not built" >&2; exit 1; }
  done
  # GCC's runtime, which Qt's DLLs and the programs link (the tools are static).
  for p in libstdc++-6.dll libgcc_s_seh-1.dll; do cp "$gcc_lib/$p" "$d/"; done
  cp /usr/$HOST/lib/libwinpthread-1.dll "$d/"
  # GCC's libstdc++ comes with its debugging symbols (23 MB of its 25).
  $HOST-strip --strip-unneeded "$d"/*.exe "$d"/lib*.dll
  find "$d/assets" -name '.*' -delete
  # Every DLL that anything in the package imports is in it, or is Windows' own.
  local f dll missing=()
  while IFS= read -r -d '' f; do
    while IFS= read -r dll; do
      if ! find "$d" -maxdepth 1 -iname "$dll" | grep -q . && ! is_system_dll "$dll"; then
        missing+=("${f#"$d"/} needs $dll")
      fi
    done < <(pe_imports "$f")
  done < <(find "$d" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
  if [ ${#missing[@]} -gt 0 ]; then
    printf 'package: missing DLL: %s\n' "${missing[@]}" >&2; exit 1
  fi
  # Licences: FFmpeg and x264 are GPL and ship as programs of their own beside ours, with
  # their texts and the Debian source packages they were built from.
  mkdir -p "$d/licenses/patches"
  cp -r "$PREFIX/licenses/." "$d/licenses/"
  find "$ROOT/dist/windows/patches" -name '*.patch' -exec cp {} "$d/licenses/patches/" \;
  {
    echo "Vandrel Pro V4 for Windows, version $version"
    echo
    echo "ffmpeg.exe, ffprobe.exe and ffplay.exe are separate programs (FFmpeg, GPL version 2 or"
    echo "later, built with libx264 (GPL) and LAME (LGPL); ffplay with SDL 2 (zlib licence)); the"
    echo "Qt DLLs are Qt 5 under the LGPL version 3. Each one's licence is in this folder, with"
    echo "Debian's copyright file. They were built from these Debian source packages (apt-get"
    echo "source NAME=VERSION gives the exact sources, Debian's patches included). Changed: Qt's"
    echo "network module names Windows' Secur32 and Crypt32 libraries in the lower case of the"
    echo "cross compiler's files, and the patches in patches/ (Qt's Windows font engine reads"
    echo "a font without outlines, such as a colour emoji font, without crashing);"
    echo "scripts/windows.sh in the program's sources shows every step:"
    echo
    cat "$PREFIX/licenses/SOURCES.txt"
  } > "$d/licenses/README.txt"

  rm -f "$WIN_BUILD/vandrel-windows-x64.zip" "$WIN_BUILD/vandrel-setup-x64.exe"
  (cd "$WIN_BUILD/package" && zip -qr9 "$WIN_BUILD/vandrel-windows-x64.zip" Vandrel)
  # The uninstaller removes what was installed, file by file, never the whole folder.
  local list=$WIN_BUILD/package/uninstall-list.nsh rel
  : > "$list"
  while IFS= read -r rel; do
    printf 'Delete "$INSTDIR\\%s"\n' "${rel//\//\\}" >> "$list"
  done < <(cd "$d" && find . -type f | sed 's|^\./||' | sort)
  while IFS= read -r rel; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}" >> "$list"
  done < <(cd "$d" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
  makensis -V2 -DSRCDIR="$d" -DOUTFILE="$WIN_BUILD/vandrel-setup-x64.exe" -DVERSION="$version" \
    -DUNINSTALL_LIST="$list" "$ROOT/dist/windows/installer.nsi"
  ls -l "$WIN_BUILD/vandrel-windows-x64.zip" "$WIN_BUILD/vandrel-setup-x64.exe"
}

# A Wine prefix of our own, made once: 64-bit, no Mono or Gecko prompts.
wine_prefix() {
  export WINEPREFIX=$WINEPREFIX_DIR WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
  if [ ! -f "$WINEPREFIX/.vandrel-ready" ]; then
    rm -rf "$WINEPREFIX"; mkdir -p "$(dirname "$WINEPREFIX")"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.vandrel-ready"
  fi
  # Wine has neither Segoe UI, the window's font, nor Segoe UI Emoji ("📦 Kompres"): without
  # stand-ins it takes a serif face and this machine's colour-bitmap emoji font, whose giant
  # advances push the tab bar off the window; Windows shows neither.
  if [ ! -f "$WINEPREFIX/.vandrel-fonts-2" ]; then
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'DejaVu Sans' /f >/dev/null
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Emoji' /t REG_SZ /d 'Symbola' /f >/dev/null
    wineserver -w
    touch "$WINEPREFIX/.vandrel-fonts-2"
  fi
}

do_test() {
  [ -f "$PACKAGE_DIR/vandrel-cli.exe" ] || { echo "no package in $PACKAGE_DIR: run '$0 package' first" >&2; exit 1; }
  install_missing "${PACKAGES[@]}" ffmpeg qtbase5-dev qtmultimedia5-dev xdotool fonts-dejavu-core fonts-symbola
  wine_prefix
  # The checks are a test of the Linux suite's own kind (its media makers and readers); it runs
  # the Windows programs through Wine and reads every result with this machine's ffprobe.
  local linux_build=$WIN_BUILD/linux-checks
  cmake -S "$ROOT" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BENCH=OFF \
    -DVANDREL_WINDOWS_PACKAGE="$PACKAGE_DIR" >/dev/null
  cmake --build "$linux_build" --target tst_wine -j"$JOBS"
  local out=$WIN_BUILD/wine-test-output
  rm -rf "$out"; mkdir -p "$out"
  local rc=0
  # Every check's lines (lengths, what a kill left) are kept with the screenshot.
  (cd "$linux_build" && VANDREL_WINE_OUTPUT="$out" \
     if_no_display ctest -V -R '^tst_wine$' | tee "$out/tst_wine.log") || rc=$?
  wineserver -k || true
  echo "Wine test output (screenshot, logs): $out"
  return $rc
}

# Runs the command under Xvfb when there is no X display.
if_no_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1366x768x24" "$@"
  else
    "$@"
  fi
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
      if [ $rc -ne 0 ]; then
        if [[ $OPTIONAL_DEPS == *" $name "* ]]; then
          echo "== $name: FAILED ($rc), optional: the package goes without it"
        else
          echo "== $name: FAILED ($rc)"; failed+=("$name")
        fi
      fi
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
    # Several may be named at once, run in order: `build package test`.
    for what in "$@"; do
      case $what in
        build) do_build ;;
        package) do_package ;;
        test) do_test ;;
        *) echo "usage: $0 deps [NAME...]|build|package|test|status|present" >&2; exit 2 ;;
      esac
    done
    ;;
  present)
    # Exit 0 when every dependency is in the cache (what .ci/run asks).
    deps_present
    ;;
  *)
    echo "usage: $0 deps [NAME...]|build|package|test|status|present" >&2; exit 2
    ;;
esac
