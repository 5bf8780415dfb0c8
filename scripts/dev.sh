#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts the application (`run`), runs the
# whole test suite (`test`), runs it once more built with ASan and UBSan (`sanitize`), makes
# the .deb (`deb`), or only installs what the tests need (`setup`) or what the sanitizer suite
# and the fuzzing need besides (`setup-sanitize`).
# Works as root and, through sudo, as a normal user.
set -euo pipefail
cd "$(dirname "$0")/.."

# The previews play through Qt Multimedia's GStreamer back end: -base (playback, conversion),
# -good (MP4, WAV, MP3, PulseAudio), -libav (H.264, AAC), -x (video on X windows), -alsa (sound
# without PulseAudio). With no sound device at all GStreamer plays into a silent clock-driven
# sink, so the playback tests run on a headless machine too.
PACKAGES=(build-essential cmake qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-x
          gstreamer1.0-alsa
          qt5-image-formats-plugins ffmpeg fonts-noto-color-emoji xvfb xauth python3)
# The tests add the checkers of the installed files (desktop entry, AppStream metadata, man
# pages) and `file` for CPack's look at the programs.
TEST_PACKAGES=(desktop-file-utils appstream man-db file)
# Only the sanitizer suite and the fuzzing need clang and its runtimes, so a newcomer's `test`
# does not wait for them. clang's -fsanitize=fuzzer links libclang_rt.fuzzer from libclang-rt-14-dev, which Debian's clang
# only recommends (skipped with --no-install-recommends); libfuzzer-14-dev's standalone
# libFuzzer.a is not what clang links. The fuzz targets' sanitizer reports are symbolized by
# llvm-symbolizer (package llvm, also only recommended): without it the suppressions of system
# libraries' leaks, which name functions, match nothing and the fuzzing fails on Qt's own leaks.
# For the same reason the sanitizer suite needs libc6-dbg: GLib's load-time buffer is suppressed
# by the loader's _dl_init, a name that only the loader's detached symbols give.
SANITIZE_PACKAGES=(clang libclang-rt-14-dev llvm libc6-dbg)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Installs those of the given packages that are missing.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Builds all targets in build/, or only the given ones.
build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build build -j"$(nproc)" "${targets[@]}"
}

# Runs ctest in the current folder, under Xvfb when there is no display.
run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j"$(nproc)"
  fi
  exec ctest --output-on-failure -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_missing "${PACKAGES[@]}"; build
    exec ./build/vandrel
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"; build
    cd build
    # Tests drive the real window offscreen; a real X display is provided for
    # anything that asks for one (multimedia back ends).
    run_ctest
    ;;
  sanitize)
    # The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}"
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_SANITIZE=ON -DVANDREL_BENCH=OFF >/dev/null
    cmake --build build-asan -j"$(nproc)"
    cd build-asan
    run_ctest
    ;;
  deb)
    # build/vandrel_VERSION_ARCH.deb: the programs with their desktop entry, metadata, icons
    # and man pages under /usr, depending on Debian's packages. Only what it holds is built.
    install_missing "${PACKAGES[@]}" file
    build vandrel vandrel-cli vandrel_linux_data
    cd build
    rm -f vandrel_*.deb
    cpack -G DEB
    ;;
  setup)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    ;;
  setup-sanitize)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}"
    ;;
  *)
    echo "usage: $0 run|test|sanitize|deb|setup|setup-sanitize" >&2; exit 2
    ;;
esac
