#!/usr/bin/env bash
# One-hour loop through the command-line tool against the same FFmpeg commands typed by hand.
# A 10-second 1280x720 clip with sound is looped to 60 minutes with `vandrel-cli loop --preset 60`;
# the commands of its --dry-run plan are then run directly, without the tool. The two are
# alternated; the median wall time of each and the ratio tool/direct are printed (target <= 1.03),
# and the tool's fixed cost (a dry run: start-up, the clip's ffprobe, planning) beside them,
# with the number of ffprobe runs the tool makes for the clip.
# Usage: bench/cli_loop.sh [runs=5] [clip_video_bitrate=1M]
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-5}"
bitrate="${2:-1M}"
exe="$PWD/build/vandrel-cli"
[ -x "$exe" ] || { echo "build $exe first (cmake --build build --target vandrel-cli)" >&2; exit 1; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg/ffprobe needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 needed to read the plan" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/clip_720p.mp4"
out="$work/out/hour.mp4"
temp="$work/temp"
mkdir -p "$work/out"

ffmpeg -y -hide_banner -loglevel error \
  -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 \
  -ac 2 -c:v libx264 -preset veryfast -b:v "$bitrate" -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$clip"

cli=("$exe" --temp-dir "$temp" loop --preset 60 -o "$out" "$clip")

# The plan, one NUL-separated argument list per command file, so bash runs exactly these words.
"${cli[@]}" --dry-run > "$work/plan.json"
python3 - "$work/plan.json" "$work" <<'EOF'
import json, sys
plan = json.load(open(sys.argv[1]))
assert plan["prepare"] == [], "a loop has no preparation step"
for i, command in enumerate(plan["commands"]):
    with open(f"{sys.argv[2]}/command_{i}", "wb") as f:
        f.write(b"".join(arg.encode() + b"\0" for arg in command))
open(f"{sys.argv[2]}/plan_temp_dir", "w").write(plan["temp_dir"])
# The lists the tool writes when the job starts (each with its companions): made once here, put
# in place before each direct run. Pass k of a concat list starts at round(k x pass) microseconds.
from fractions import Fraction
def text_of(l):
    pass_us = Fraction(l["pass_us"])
    out = []
    k = 0
    for _ in range(l["count"]):
        for entry in l["entries"]:
            if l["plain"]:
                out.append(entry + "\n")
            else:
                quoted = entry.replace("'", "'\\''")
                out.append(f"file '{quoted}'\n")
                if l["keep_start"]:
                    out.append("inpoint 0\n")
                us = int((2 * (k + 1) * pass_us + 1) // 2) - int((2 * k * pass_us + 1) // 2)
                out.append(f"duration {us // 1000000}.{us % 1000000:06d}\n")
            k += 1
    return "".join(out)
lists = []
def gather(l):
    for c in l["companions"]:
        gather(c)
    lists.append(l)
for l in plan["lists"]:
    gather(l)
with open(f"{sys.argv[2]}/plan_lists", "w") as index:
    for i, l in enumerate(lists):
        open(f"{sys.argv[2]}/list_{i}", "w").write(text_of(l))
        index.write(f"{sys.argv[2]}/list_{i}\t{l['path']}\n")
open(f"{sys.argv[2]}/plan_partial", "w").write(plan["partial"])
print(f"plan: {len(plan['commands'])} command(s), target {plan['target_duration']} s, output {plan['output']}")
EOF
[ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["output"])' "$work/plan.json")" = "$out" ] \
  || { echo "the plan writes somewhere else than $out" >&2; exit 1; }

# How often the tool starts ffprobe for the one clip (goal: once, the container and the picture's
# own length from the same run).
cat > "$work/ffprobe-counting" <<EOF2
#!/bin/sh
echo run >> "$work/ffprobe-runs"
exec "$(command -v ffprobe)" "\$@"
EOF2
chmod +x "$work/ffprobe-counting"
"$exe" --ffprobe "$work/ffprobe-counting" --temp-dir "$temp" loop --preset 60 -o "$out" "$clip" --dry-run > /dev/null
echo "ffprobe runs for one clip: $(wc -l < "$work/ffprobe-runs")"

now() { date +%s.%N; }

run_cli() {
  rm -f "$out"
  local start; start="$(now)"
  "${cli[@]}" > "$work/cli_stdout" 2>/dev/null
  awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}'
  [ "$(tail -n 1 "$work/cli_stdout")" = "$out" ] || { echo "the tool printed no output path" >&2; exit 1; }
}

# The tool's fixed cost before FFmpeg runs: start-up, the ffprobe of the clip, planning.
run_plan() {
  local start; start="$(now)"
  "${cli[@]}" --dry-run > /dev/null 2>&1
  awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}'
}

# The plan's commands write the partial file; the tool then gives it the final name, and so
# does the direct run (a rename in the same folder).
run_direct() {
  rm -f "$out"
  mkdir -p "$(cat "$work/plan_temp_dir")"
  local start; start="$(now)"
  local made place
  while IFS=$'\t' read -r made place; do cp "$made" "$place"; done < "$work/plan_lists"
  local file
  for file in "$work"/command_*; do
    local args=()
    mapfile -d '' args < "$file"
    "${args[@]}" < /dev/null > /dev/null 2>&1
  done
  mv "$(cat "$work/plan_partial")" "$out"
  awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}'
}

# One unmeasured run of each warms the page cache for both sides alike.
run_cli > /dev/null
run_direct > /dev/null
printf 'output: %.1f s, %s MB\n' "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out")" \
  "$(( $(stat -c %s "$out") / 1048576 ))"

cli_times=()
direct_times=()
plan_times=()
for ((i = 1; i <= runs; i++)); do
  if (( i % 2 )); then
    c="$(run_cli)"; d="$(run_direct)"
  else
    d="$(run_direct)"; c="$(run_cli)"
  fi
  p="$(run_plan)"
  cli_times+=("$c")
  direct_times+=("$d")
  plan_times+=("$p")
  printf 'run %d: tool %6.2f s   direct %6.2f s   (tool dry run %5.2f s)\n' "$i" "$c" "$d" "$p"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
cm="$(median "${cli_times[@]}")"
dm="$(median "${direct_times[@]}")"
pm="$(median "${plan_times[@]}")"
probe_start="$(now)"; ffprobe -v error -show_format -show_streams -of json "$clip" > /dev/null
probe_s="$(awk -v a="$(now)" -v b="$probe_start" 'BEGIN {print a - b}')"
printf 'median tool:   %.3f s\n' "$cm"
printf 'median direct: %.3f s\n' "$dm"
printf 'median tool dry run (start-up + ffprobe + plan): %.3f s; one bare ffprobe here: %.3f s\n' "$pm" "$probe_s"
printf 'wall-time ratio tool/direct: %.3f (target <= 1.03)\n' "$(awk -v a="$cm" -v b="$dm" 'BEGIN {print a / b}')"
# The hand-typed commands already know what the probe finds out; without that fixed cost:
printf 'run-phase ratio (tool - dry run)/direct: %.3f\n' "$(awk -v a="$cm" -v p="$pm" -v b="$dm" 'BEGIN {print (a - p) / b}')"
