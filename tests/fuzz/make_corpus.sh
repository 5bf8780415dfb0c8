#!/usr/bin/env bash
# Makes the seed corpus of the fuzz targets from real FFmpeg and ffprobe output of small
# generated media. The corpus is kept in the repository; run this again only to renew it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
corpus="$here/corpus"
mkdir -p "$corpus"/{fuzz_ffmpeg_stderr,fuzz_probe_records,fuzz_output_names,fuzz_hhmmss,fuzz_cli_options,fuzz_update_catalogue}
ff() { ffmpeg -hide_banner -nostdin -y "$@"; }

# Media: a clip with sound, a silent upright phone clip, a song with a cover, a broken file.
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4" 2>/dev/null
ff -f lavfi -i testsrc2=size=320x180:rate=30:duration=1 -c:v libx264 "$work/landscape.mp4" 2>/dev/null
# This FFmpeg writes the rotation of a stream copy only.
ff -i "$work/landscape.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/upright.mp4" 2>/dev/null
ff -f lavfi -i color=red:size=64x64:duration=1 -frames:v 1 "$work/cover.png" 2>/dev/null
ff -f lavfi -i sine=duration=1 -i "$work/cover.png" -map 0 -map 1 -c:a libmp3lame -c:v png \
   -disposition:v attached_pic "$work/song.mp3" 2>/dev/null
head -c 3000 "$work/clip.mp4" > "$work/truncated.mp4"

# ffprobe's reports, as the lists read them.
for f in clip upright song; do
  ext=mp4; [ "$f" = song ] && ext=mp3
  ffprobe -v error -print_format json -show_format -show_streams "$work/$f.$ext" \
    > "$corpus/fuzz_probe_records/$f.json"
done

# FFmpeg's standard error: a re-encode with -progress, a stream copy, a failure. Two control
# bytes go first (piece size; steps, target length, step changes).
seed_stderr() { { printf "$1"; cat; } > "$corpus/fuzz_ffmpeg_stderr/$2"; }
ff -i "$work/clip.mp4" -c:v libx264 -preset ultrafast -c:a aac -progress pipe:2 -stats "$work/out.mp4" 2>&1 \
  | seed_stderr '\x1e\x18' encode_progress
ff -i "$work/clip.mp4" -c copy "$work/copy.mp4" 2>&1 | seed_stderr '\x00\x25' copy_status
ff -i "$work/truncated.mp4" -c copy "$work/bad.mp4" 2>&1 | seed_stderr '\x07\x00' failure || true
# The same encode through weighted steps (share patterns 0 and 2), the second with its rest replaced.
ff -i "$work/clip.mp4" -c:v libx264 -preset ultrafast -c:a aac -progress pipe:2 -stats "$work/out.mp4" 2>&1 \
  | seed_stderr '\x1e\x7b' weighted_steps
ff -i "$work/clip.mp4" -c:v libx264 -preset ultrafast -c:a aac -progress pipe:2 -stats "$work/out.mp4" 2>&1 \
  | seed_stderr '\x9e\xe3' weighted_rest_replaced
printf '\x3f\x07frame=  10 fps=0.0 q=-1.0 size=0kB time=-00:00:00.04 bitrate=N/A\rtime=N/A\rout_time_ms=1500000\n' \
  > "$corpus/fuzz_ffmpeg_stderr/negative_and_na"

# Typed output names.
i=0
for name in "hasil" "My Clip: final?.mov" "NUL.take2.mp4" "clip.mp4:x" "..." "  " 'C:\Users\a\b.mp4' \
            "名前 🎬.mp4" "it's a quote & ñ.mp4" "com1 .txt" "COM¹.mp4" "a/b/../c.mkv"; do
  printf '%s' "$name" > "$corpus/fuzz_output_names/name_$((i++))"
done

# Typed durations.
i=0
for text in "00:00:30" "1:02:03" " 10:00:00 " "+1:-0:5" "596523:14:07" "12:60:00" "1:2" "٣:00:00"; do
  printf '%s' "$text" > "$corpus/fuzz_hhmmss/duration_$((i++))"
done

# Command lines, arguments cut at zero bytes.
args() { local out="$1"; shift; printf '%s\0' "$@" > "$corpus/fuzz_cli_options/$out"; }
args join join -o out.mp4 --mode encode --quality high --audio a.mp3 --volume 150 --backsound m.mp3 \
  --backsound-volume=20 --duration 00:01:30 a.mp4 b.mp4
args loop loop -o long.mp4 --preset 60 --mute -- -dash.mp4
args cbr --ffmpeg /usr/bin/ffmpeg cbr -o live.mp4 --preset 1080 --keyframe 2 --no-audio --overwrite in.mp4
args compress compress -o small.mp4 --profile small --downscale in.mp4
args probe probe --kind video --progress json a.mp4 -
args encoders encoders --json --dry-run
args help join --help

# Release catalogues: one control byte (the running version code), then the body.
cat_seed() { { printf "$1"; printf '%s' "$2"; } > "$corpus/fuzz_update_catalogue/$3"; }
cat_seed '\x02' '{"apps":[{"id":"vandrel-android","version_code":99,"exe_url":"https://cdn.example.net/a.apk"},{"id":"vandrel-win","version":"4.1.0","version_code":7,"exe_url":"/download/vandrel.exe","changelog":"Baru:\\n- cepat"}]}' newer_relative
cat_seed '\x03' '{"apps":[{"id":"vandrel-win","version_code":"101","exe_url":"javascript:alert(1)","platform":"windows"}]}' script_address
cat_seed '\x07' '{"apps":[{"id":"vandrel-win","version_code":50000,"exe_url":"file:///etc/passwd"}]}' file_address
cat_seed '\x00' '{"apps":[{"id":"vandrel-win","version_code":1,"exe_url":"//evil.example/x"}]}' scheme_relative
echo "corpus written to $corpus"
