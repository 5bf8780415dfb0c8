#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts the application (`run`), runs the
# whole test suite (`test`) or runs it once more built with ASan and UBSan (`sanitize`).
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

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)"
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
    install_missing; build
    exec ./build/vandrel
    ;;
  test)
    install_missing; build
    cd build
    # Tests drive the real window offscreen; a real X display is provided for
    # anything that asks for one (multimedia back ends).
    run_ctest
    ;;
  sanitize)
    # The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
    install_missing
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_SANITIZE=ON -DVANDREL_BENCH=OFF >/dev/null
    cmake --build build-asan -j"$(nproc)"
    cd build-asan
    run_ctest
    ;;
  *)
    echo "usage: $0 run|test|sanitize" >&2; exit 2
    ;;
esac
