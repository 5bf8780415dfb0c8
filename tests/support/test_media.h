#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Small media files made with ffmpeg's lavfi sources, cached in one folder
// under the system temp directory and shared by every test process.
namespace test_media {

QString ffmpeg_path();   // the real ffmpeg on PATH, or empty
QString ffprobe_path();  // the real ffprobe on PATH, or empty
QString media_dir();     // the shared cache folder (created on demand)

// Makes `file_name` in the cache with `ffmpeg -y -hide_banner -loglevel error <args> <out>`
// unless it already exists; returns its path, or an empty string when ffmpeg failed.
QString make(const QString &file_name, const QStringList &args);

QString clip_with_sound();   // 2 s, 320x240, 25 fps, H.264 + AAC stereo, .mp4
QString clip_silent();       // 2 s, 320x240, H.264 only, .mp4
QString portrait_clip();     // 2 s, 1080x1920, H.264 + AAC, .mp4
QString upright_clip();      // 2 s, stored 320x240 with a 90° rotation (a phone held upright), with sound
QString mp3_with_cover();    // 3 s MP3 with an embedded PNG cover picture
QString wav();               // 2 s PCM WAV, 44.1 kHz stereo
// 12 s at 320x240 and 25 fps for the compression estimate: grainy pictures that a low CRF
// cannot shrink (a zooming Mandelbrot set or Conway's game of life under moving noise), and a
// clean test card. The grainy ones are stored lean, as a phone's night video is.
QString noisy_clip();        // Mandelbrot + noise, H.264 at 300 kbit/s + pink-noise AAC 64k
QString noisy_life_clip();   // game of life + noise, H.264 at 300 kbit/s, no sound
QString clean_clip();        // testsrc2, H.264 CRF 20 + a 440 Hz AAC 128k tone
QString not_media();         // a text file named .mp4
QString zero_byte();         // an empty file named .mp4

// A clip that marks its own timing: `seconds` long, 160x120 at 30 fps, black except one white
// frame (frame 15, 0.5 s), and low noise with a 20 ms 1 kHz beep starting at the same 0.5 s;
// H.264 with B-frames + AAC 48 kHz stereo from one run, as a phone or camera makes it.
QString marker_clip(double seconds = 2.0);
// The same sound alone (noise + one beep at 0.5 s), as MP3 at 44.1 kHz.
QString marker_song(double seconds = 2.5);

// Kinds that cameras, phones, old tools and music libraries write, whose facts a container
// guesses or hides. Each tone is continuous, so a seam's dip shows in `longest_dip`.
QString raw_aac_quiet_start();    // 8 s ADTS AAC, 600 Hz, its first 3 s at -60 dB (the container guesses ~29 s)
QString raw_aac_tone();           // 4 s ADTS AAC, 700 Hz at 48 kHz: 1024 priming samples and 512 of end padding kept
QString mp3_without_header();     // 6 s VBR MP3 at 44.1 kHz without a Xing header (guessed ~5.6 s)
QString mp3_tone();               // 5 s CBR MP3 at 44.1 kHz with its LAME header (5.04 s with padding)
QString mjpeg_avi_with_pcm();     // 2 s motion JPEG 320x240 at 25 fps + PCM, .avi
QString mjpeg_mov_silent();       // 2 s motion JPEG 320x240 at 25 fps, no sound, .mov
// 3 s, 160x120 at 25 fps; its sound track starts 0.5 s after the picture (the MP4 says so, as
// cameras write it); the flash (frame 25, 1.0 s) and the beep (0.5 s into the sound) coincide.
QString late_sound_clip();
QString mov_pcm_timecode();       // 2 s H.264 320x240 + PCM 48 kHz + a timecode track, .mov
// 3 s H.264 + two AAC tracks (eng 400 Hz, ind 1200 Hz marked default) + SRT subtitles, .mkv
QString mkv_two_languages();
QString webm_opus();              // 2 s VP8 + Opus (440 Hz), .webm: the sound starts 7 ms before the picture
QString mkv_ac3();                // 2 s H.264 + AC-3 5.1 (440 Hz), .mkv
QString ts_mp2();                 // 3 s MPEG-2 + MP2 (440 Hz), .ts starting at 1.4 s

// What a decoded file shows of its markers.
struct Markers {
    QList<double> flashes;        // times of white frames (frame index / 30)
    QList<double> beeps;          // beep onsets, seconds
    int frames = 0;               // decoded picture frames
    double sound_seconds = 0.0;   // decoded sound length
    double longest_silence = 0.0; // longest digital silence inside the sound (a gap at a seam)
    // Longest run of 1 ms stretches 30 dB or more under the sound's median level (a seam filled
    // with inserted zeros that an encoder turned into near-silence), first and last 50 ms aside.
    double longest_dip = 0.0;
};
// Decodes the picture (when there is one) and the sound of `path` through ffmpeg.
Markers read_markers(const QString &path);

// Runs ffmpeg with `args` (after -y -hide_banner -loglevel error); true on exit code 0.
bool run_ffmpeg(const QStringList &args, QString *error = nullptr);
// ffprobe -show_format -show_streams as JSON; empty object on failure.
QJsonObject probe_json(const QString &path);
double probe_duration(const QString &path);

// Writes an executable shell script (a fake tool) and returns its path.
QString write_script(const QString &dir, const QString &name, const QString &body);

} // namespace test_media
