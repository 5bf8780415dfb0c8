#!/usr/bin/env bash
# Start-up benchmark: runs build/vandrel N times (default 15), each run quitting once the main
# window's first exposure has been handled (the window is painted), and prints the milliseconds
# since its process started; in between, the same for build/startup_bare_window, an empty
# QMainWindow of the same Qt with the same process-wide settings, so both see the same machine
# and the same X server. Reports the medians, their ratio (target <= 1.5) and vandrel's peak
# memory (maximum resident set size).
# First offscreen, then under Xvfb through the xcb platform as users run it (needs xvfb-run):
# once as the application starts by itself (without Qt's OpenGL integration), and once with the
# integration a user can ask for (QT_XCB_GL_INTEGRATION=xcb_glx), which loads the GL stack.
# Targets: median under 300 ms, at most 1.5 times the bare window's, peak under 80 MB.
# Usage: bench/startup.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-15}"
exe=./build/vandrel
bare=./build/startup_bare_window
[ -x "$exe" ] || { echo "build $exe first (cmake --build build --target vandrel)" >&2; exit 1; }
[ -x "$bare" ] || { echo "build $bare first (cmake --build build --target startup_bare_window)" >&2; exit 1; }

median() {
  sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'
}

# run_once EXE VAR=value...: prints "ms peak_kb" of one start.
run_once() {
  local program="$1" log ms peak
  shift
  log="$(mktemp)"
  if [ -x /usr/bin/time ]; then
    env "$@" VANDREL_QUIT_AFTER_SHOW=1 /usr/bin/time -f 'maxrss_kb=%M' -o "$log.time" "$program" >"$log" 2>/dev/null
    peak="$(sed -n 's/^maxrss_kb=//p' "$log.time")"
    rm -f "$log.time"
  else
    env "$@" VANDREL_QUIT_AFTER_SHOW=1 "$program" >"$log" 2>/dev/null
    peak="$(sed -n 's/^vmhwm_kb=//p' "$log")"
  fi
  ms="$(sed -n 's/^startup_ms=//p' "$log")"
  rm -f "$log"
  [ -n "$ms" ] || { echo "$program printed no start-up time" >&2; exit 1; }
  echo "$ms ${peak:-0}"
}

# measure LABEL [VAR=value...]: N alternating runs of vandrel and the bare window.
measure() {
  local label="$1"
  shift
  local times=() bare_times=() peaks=() i ms peak bare_ms
  for ((i = 1; i <= runs; i++)); do
    read -r ms peak < <(run_once "$exe" "$@")
    read -r bare_ms _ < <(run_once "$bare" "$@")
    [ -n "${ms:-}" ] && [ -n "${bare_ms:-}" ] || exit 1
    times+=("$ms")
    bare_times+=("$bare_ms")
    peaks+=("$peak")
    printf '%s run %2d: %7.1f ms  %6d KB   bare window %7.1f ms\n' "$label" "$i" "$ms" "$peak" "$bare_ms"
  done
  local med bare_med peak_kb
  med="$(printf '%s\n' "${times[@]}" | median)"
  bare_med="$(printf '%s\n' "${bare_times[@]}" | median)"
  peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)"
  echo "$label median start-up: ${med} ms (target < 300); bare Qt window ${bare_med} ms;" \
    "ratio $(awk -v a="$med" -v b="$bare_med" 'BEGIN {printf "%.2f", a / b}') (target <= 1.5)"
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
