#!/usr/bin/env bash
# The compress page's size estimates against the real result. Sources made here, grainy and
# clean (the grainy ones from FFmpeg's mandelbrot and life sources under moving noise, stored
# lean as a phone's night video is, where a low CRF makes a file grow), plus every video of an
# optional media folder (e.g. the media zoo), go through `vandrel-cli compress` in each profile,
# with the resolution kept and, where the profile lowers it, lowered. Per run: the estimate from
# the file size alone (what the page shows before the video is read), the estimate from the
# video's facts once read (the page's former estimate; "before"), the estimate measured by a
# trial encode ("after"; `--verbose` prints both), the result, and the errors of each.
#   bench/compress_estimate.sh [media_folder] [build_folder]
# BENCH_QUICK=1 leaves out the 30 s 720p sources (the slowest runs).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
media=${1:-}
build=${2:-$here/build}
cli=$build/src/app/vandrel-cli
[ -x "$cli" ] || cli=$build/vandrel-cli
[ -x "$cli" ] || { echo "vandrel-cli not found under $build" >&2; exit 2; }
if [ -n "$media" ] && [ ! -d "$media" ]; then echo "no media folder $media" >&2; exit 2; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extra=$work/extra
mkdir -p "$extra"
make_clip() {   # name, seconds, video source, video bit-rate arguments…, then "--", sound source or ""
    local name=$1 seconds=$2 video=$3; shift 3
    local rate=()
    while [ "$1" != "--" ]; do rate+=("$1"); shift; done
    shift
    local sound=$1
    if [ -n "$sound" ]; then
        ffmpeg -v error -y -f lavfi -i "$video" -f lavfi -i "$sound" -t "$seconds" -c:v libx264 -preset veryfast \
            "${rate[@]}" -pix_fmt yuv420p -c:a aac -b:a 128k "$extra/$name"
    else
        ffmpeg -v error -y -f lavfi -i "$video" -t "$seconds" -c:v libx264 -preset veryfast "${rate[@]}" \
            -pix_fmt yuv420p "$extra/$name"
    fi
}
pink="anoisesrc=color=pink:amplitude=0.3:sample_rate=44100"
tone="sine=frequency=440:sample_rate=44100"
if [ "${BENCH_QUICK:-0}" != 1 ]; then
    # As in the complaint: a grainy 30 s 720p source of about 23 MB.
    make_clip "noisy mandelbrot 720p.mp4" 30 "mandelbrot=size=1280x720:rate=30,noise=alls=30:allf=t+u" \
        -b:v 6M -maxrate 6M -bufsize 12M -- "$pink"
    make_clip "clean testsrc2 720p.mp4" 30 "testsrc2=size=1280x720:rate=30" -crf 20 -- "$tone"
fi
make_clip "noisy mandelbrot 640x360.mp4" 20 "mandelbrot=size=640x360:rate=30,noise=alls=40:allf=t+u" -b:v 1200k -- "$pink"
make_clip "noisy life 640x360.mp4" 20 \
    "life=size=640x360:rate=25:mold=10:ratio=0.1:death_color=#C83232:life_color=#00ff00,noise=alls=20:allf=t" \
    -b:v 800k -- ""
make_clip "noisy mandelbrot 320x240.mp4" 12 "mandelbrot=size=320x240:rate=25,noise=alls=40:allf=t+u" -b:v 300k -- "$pink"
make_clip "clean testsrc2 640x360.mp4" 20 "testsrc2=size=640x360:rate=30" -crf 20 -- "$tone"
make_clip "clean testsrc2 320x240.mp4" 12 "testsrc2=size=320x240:rate=25" -crf 20 -- "$tone"
# A 2560x1440 clip, which every profile lowers, and a camera-like 1080p one at a high bit rate.
ffmpeg -v error -y -f lavfi -i "testsrc2=s=2560x1440:r=30:d=2" -f lavfi -i "sine=f=440:d=2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$extra/qhd 1440p.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=3" -f lavfi -i "sine=f=440:d=3" \
    -c:v libx264 -preset ultrafast -crf 12 -pix_fmt yuv420p -c:a aac -b:a 256k -shortest "$extra/camera 1080p.mp4"

is_video() {
    [ "$(ffprobe -v error -select_streams v -show_entries stream=codec_name:stream_disposition=attached_pic \
          -of csv=p=0 "$1" 2>/dev/null | grep -cE ',0(,|$)')" -gt 0 ]
}
size_only() {   # the ratio of the input size used before the video is read
    awk -v b="$1" -v p="$2" -v f="$3" 'BEGIN { r = (p == "high") ? 0.65 : (p == "small") ? 0.22 : 0.4;
        if (f == "720") r *= 0.55; else if (f == "1080") r *= 0.7;
        m = b / 1048576 * r; if (m < 0.1) m = 0.1; printf "%.1f", m }'
}
err() { awk -v e="$1" -v r="$2" 'BEGIN { printf "%.1f", (e - r) / r * 100 }'; }

printf '%-28s %-11s %-5s %7s %7s %7s %7s %7s %7s %7s %7s %6s\n' file profile res source size-only before after \
    result err-size err-bef err-aft grew
results=$work/results
: >"$results"
sources=("$extra"/*)
[ -n "$media" ] && sources+=("$media"/*)
for f in "${sources[@]}"; do
    [ -f "$f" ] && is_video "$f" || continue
    name=$(basename "$f")
    bytes=$(stat -c %s "$f")
    for profile in high recommended small; do
        for mode in keep lower; do
            args=(compress --profile "$profile" --overwrite -o "$work/out.mp4")
            [ "$mode" = lower ] && args+=(--downscale)
            plan=$("$cli" --verbose "${args[@]}" --dry-run "$f" 2>&1) || { echo "$name: refused" >&2; continue 3; }
            filter=none
            grep -q "1920" <<<"$(grep -o "scale=[^\"]*" <<<"$plan" || true)" && filter=1080
            grep -q "1280" <<<"$(grep -o "scale=[^\"]*" <<<"$plan" || true)" && filter=720
            [ "$mode" = lower ] && [ "$filter" = none ] && continue
            before=$(sed -n 's/^Estimasi hasil: .* (\([0-9.]*\) MB)$/\1/p' <<<"$plan")
            after=$(sed -n 's/^Estimasi terukur: .* (\([0-9.]*\) MB)$/\1/p' <<<"$plan")
            [ -n "$after" ] || after=nan
            "$cli" "${args[@]}" "$f" >/dev/null 2>"$work/err" || { echo "$name $profile $mode failed" >&2; continue; }
            result=$(awk -v b="$(stat -c %s "$work/out.mp4")" 'BEGIN { printf "%.3f", b / 1048576 }')
            source_mb=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }')
            sized=$(size_only "$bytes" "$profile" "$filter")
            grew=no
            grep -q "Hasil lebih besar" "$work/err" && grew=yes
            e_size=$(err "$sized" "$result"); e_before=$(err "$before" "$result"); e_after=$(err "$after" "$result")
            printf '%-28s %-11s %-5s %7s %7s %7.2f %7.2f %7.2f %6s%% %6s%% %6s%% %6s\n' "${name:0:28}" "$profile" \
                "$mode" "$source_mb" "$sized" "$before" "$after" "$result" "$e_size" "$e_before" "$e_after" "$grew"
            echo "$profile $result $e_size $e_before $e_after" >>"$results"
        done
    done
done
# Below the page's 0.1 MB floor the error says nothing about an estimate.
awk '$2 >= 0.1 { n++; a = $3 < 0 ? -$3 : $3; b = $4 < 0 ? -$4 : $4; c = $5 < 0 ? -$5 : $5;
        s += a; t += b; u += c; if (c > m) m = c; if (b <= 30) ib++; if (c <= 30) ic++;
        pn[$1]++; pb[$1] += b; pc[$1] += c }
     END { if (!n) exit;
        printf "results of 0.1 MB or more (%d runs), mean |error|: size only %.1f%%, before %.1f%%, after %.1f%%\n",
            n, s / n, t / n, u / n;
        printf "within 30%%: before %d of %d, after %d of %d; largest |error| after: %.1f%%\n", ib, n, ic, n, m;
        for (p in pn) printf "  %-11s %2d runs: before %.1f%%, after %.1f%%\n", p, pn[p], pb[p] / pn[p], pc[p] / pn[p] }' \
    "$results"
