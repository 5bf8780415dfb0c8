#!/usr/bin/env bash
# Start-up benchmark: runs build/vandrel N times (default 15); each run quits at the main
# window's first show and prints the milliseconds since its process started. Reports the median
# and the peak memory (maximum resident set size).
# First offscreen, then under Xvfb through the xcb platform as users run it (needs xvfb-run):
# once as the application starts by itself (without Qt's OpenGL integration), and once with the
# integration a user can ask for (QT_XCB_GL_INTEGRATION=xcb_glx), which loads the GL stack.
# Targets: median under 300 ms, peak under 80 MB (the Xvfb default included).
# Usage: bench/startup.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-15}"
exe=./build/vandrel
[ -x "$exe" ] || { echo "build $exe first (cmake --build build --target vandrel)" >&2; exit 1; }

# measure LABEL [VAR=value...]: N runs with those variables set; prints each run and a summary.
measure() {
  local label="$1"
  shift
  local times=() peaks=() i log ms peak
  for ((i = 1; i <= runs; i++)); do
    log="$(mktemp)"
    if [ -x /usr/bin/time ]; then
      env "$@" VANDREL_QUIT_AFTER_SHOW=1 /usr/bin/time -f 'maxrss_kb=%M' -o "$log.time" "$exe" >"$log" 2>/dev/null
      peak="$(sed -n 's/^maxrss_kb=//p' "$log.time")"
      rm -f "$log.time"
    else
      env "$@" VANDREL_QUIT_AFTER_SHOW=1 "$exe" >"$log" 2>/dev/null
      peak="$(sed -n 's/^vmhwm_kb=//p' "$log")"
    fi
    ms="$(sed -n 's/^startup_ms=//p' "$log")"
    rm -f "$log"
    [ -n "$ms" ] || { echo "$label, run $i printed no start-up time" >&2; exit 1; }
    times+=("$ms")
    peaks+=("$peak")
    printf '%s run %2d: %7.1f ms  %6d KB\n' "$label" "$i" "$ms" "$peak"
  done
  local median peak_kb
  median="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}')"
  peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)"
  echo "$label median start-up: ${median} ms (target < 300)"
  echo "$label peak memory:     $((peak_kb / 1024)) MB (${peak_kb} KB, target < 80 MB)"
}

# Inner call, made below through xvfb-run: DISPLAY is the virtual server's.
if [ "${VANDREL_BENCH_UNDER_XVFB:-}" = 1 ]; then
  measure "xcb" QT_QPA_PLATFORM=xcb
  measure "xcb+GL" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=xcb_glx
  exit 0
fi

measure "offscreen" QT_QPA_PLATFORM=offscreen
if command -v xvfb-run >/dev/null; then
  # One server for all runs, so its own start-up is never part of a measurement.
  env -u QT_XCB_GL_INTEGRATION VANDREL_BENCH_UNDER_XVFB=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$runs"
else
  echo "xvfb-run not found: no run under X" >&2
fi
