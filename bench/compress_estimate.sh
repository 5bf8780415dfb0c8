#!/usr/bin/env bash
# The compress page's size estimate against the real result. Every video of a media folder
# (default: the media zoo, /tmp/zoo22) goes through `vandrel-cli compress` in each profile, with
# the resolution kept and, where the profile lowers it, lowered; plus two clips made here that
# the zoo lacks (a 2560x1440 one, which every profile lowers, and a camera-like 1080p one at a
# high bit rate). Per run: the estimate from the file size alone (what the page shows before the
# video is read), the estimate once read (`--verbose` prints it), the result, and both errors.
#   bench/compress_estimate.sh [media_folder] [build_folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
media=${1:-/tmp/zoo22}
build=${2:-$here/build}
cli=$build/src/app/vandrel-cli
[ -x "$cli" ] || cli=$build/vandrel-cli
[ -x "$cli" ] || { echo "vandrel-cli not found under $build" >&2; exit 2; }
[ -d "$media" ] || { echo "no media folder $media (make one with media-zoo)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extra=$work/extra
mkdir -p "$extra"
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

printf '%-30s %-12s %-5s %9s %9s %9s %8s %8s\n' file profile res size-only estimate result err-size err
sum=0; sum_size=0; n=0; big=0; big_size=0; nb=0
for f in "$media"/* "$extra"/*; do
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
            estimate=$(sed -n 's/^Estimasi hasil: .* (\([0-9.]*\) MB)$/\1/p' <<<"$plan")
            "$cli" "${args[@]}" "$f" >/dev/null 2>"$work/err" || { echo "$name $profile $mode failed" >&2; continue; }
            result=$(stat -c %s "$work/out.mp4")
            line=$(awk -v e="$estimate" -v s="$(size_only "$bytes" "$profile" "$filter")" -v r="$result" 'BEGIN {
                m = r / 1048576; printf "%s %.3f %.1f %.1f", s, m, (s - m) / m * 100, (e - m) / m * 100 }')
            read -r sized result_mb err_size err <<<"$line"
            printf '%-30s %-12s %-5s %9s %9.3f %9s %7s%% %7s%%\n' "${name:0:30}" "$profile" "$mode" "$sized" "$estimate" \
                "$result_mb" "$err_size" "$err"
            sum=$(awk -v a="$sum" -v b="$err" 'BEGIN { print a + (b < 0 ? -b : b) }')
            sum_size=$(awk -v a="$sum_size" -v b="$err_size" 'BEGIN { print a + (b < 0 ? -b : b) }')
            n=$((n + 1))
            # Below the page's 0.1 MB floor the error says nothing about the estimate.
            if awk -v r="$result_mb" 'BEGIN { exit !(r >= 0.1) }'; then
                big=$(awk -v a="$big" -v b="$err" 'BEGIN { print a + (b < 0 ? -b : b) }')
                big_size=$(awk -v a="$big_size" -v b="$err_size" 'BEGIN { print a + (b < 0 ? -b : b) }')
                nb=$((nb + 1))
            fi
        done
    done
done
awk -v s="$sum" -v z="$sum_size" -v n="$n" 'BEGIN { if (n) printf "mean |error| over %d runs: size only %.1f%%, estimate %.1f%%\n", n, z / n, s / n }'
awk -v s="$big" -v z="$big_size" -v n="$nb" 'BEGIN { if (n) printf "results of 0.1 MB or more (%d runs): size only %.1f%%, estimate %.1f%%\n", n, z / n, s / n }'
