#pragma once

#include "core/plans/loop_job.h"

#include <QString>
#include <QStringList>
#include <optional>

#include "core/plans/export_modes.h"

// What the command line asked for, already mapped onto the window's setting values.
struct CliOptions {
    QString command;            // probe, encoders, join, loop, cbr, compress
    bool help = false;
    bool version = false;       // --version
    QString ffmpeg;             // --ffmpeg (empty: the window's tool search)
    QString ffprobe;            // --ffprobe
    QString temp_dir;           // --temp-dir (empty: the window's app/temp)
    bool dry_run = false;
    bool progress_json = false; // --progress json
    bool verbose = false;
    QString output;             // -o
    QStringList files;          // positional arguments

    // probe / encoders
    QString probe_kind = QStringLiteral("loop");
    bool json = false;

    // join
    ProcessMode join_mode = ProcessMode::Fast;
    JoinQuality quality = JoinQuality::Balanced;
    QString encoder_preference = QStringLiteral("auto");
    QStringList audio_files;
    AudioOrder audio_order = AudioOrder::List;
    int volume = 100;
    QStringList backsound_files;
    int backsound_volume = 25;
    std::optional<int> manual_duration_seconds; // nothing: automatic

    // loop
    LoopTarget loop_target_kind = LoopTarget::Count;
    int loop_repeat = 10;
    int loop_preset_minutes = 0;
    QString loop_duration_text;
    bool mute = false;

    // cbr
    QString cbr_preset;         // empty: the suggested preset
    int keyframe_sec = 2;
    bool no_audio = false;

    // compress
    QString compress_profile = QStringLiteral("recommended");
    bool downscale = false;

    // cbr, compress: replace an existing OUT once the result is complete
    bool overwrite = false;
};


// Throws UserError with an Indonesian message for bad usage.
CliOptions parse_cli_options(const QStringList &arguments);
// The whole help, or only `command`'s part of it.
QString cli_usage_text(const QString &command = QString());
