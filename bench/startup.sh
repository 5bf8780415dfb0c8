#!/usr/bin/env bash
# Start-up benchmark: runs build/vandrel offscreen N times (default 15); each run quits at
# the main window's first show and prints the milliseconds since its process started.
# Reports the median and the peak memory (maximum resident set size).
# Targets: median under 300 ms, peak under 80 MB.  Usage: bench/startup.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-15}"
exe=./build/vandrel
[ -x "$exe" ] || { echo "build $exe first (cmake --build build --target vandrel)" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen VANDREL_QUIT_AFTER_SHOW=1
times=()
peaks=()
for ((i = 1; i <= runs; i++)); do
  log="$(mktemp)"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f 'maxrss_kb=%M' -o "$log.time" "$exe" >"$log" 2>/dev/null
    peak="$(sed -n 's/^maxrss_kb=//p' "$log.time")"
    rm -f "$log.time"
  else
    "$exe" >"$log" 2>/dev/null
    peak="$(sed -n 's/^vmhwm_kb=//p' "$log")"
  fi
  ms="$(sed -n 's/^startup_ms=//p' "$log")"
  rm -f "$log"
  [ -n "$ms" ] || { echo "run $i printed no start-up time" >&2; exit 1; }
  times+=("$ms")
  peaks+=("$peak")
  printf 'run %2d: %7.1f ms  %6d KB\n' "$i" "$ms" "$peak"
done

median="$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}')"
peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)"
echo "median start-up: ${median} ms (target < 300)"
echo "peak memory:     $((peak_kb / 1024)) MB (${peak_kb} KB, target < 80 MB)"
