// Time to assemble the join job for many clips, without running FFmpeg:
// prepare_join_job (checks, output path, target, encoder choice, builder) and writing the
// two concat lists. Usage: bench_join_plan [clips=1000] [rounds=21]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "core/plans/command_builder.h"
#include "core/plans/join_job.h"

// Takes its samples by value, so sorting leaves the caller's vector in round order. An even count
// gives the upper of the two middle values: 4 samples return index 2. The vector must not be
// empty, which holds because main() runs at least one round.
static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi() yields 0 for text that is no number, so "abc" runs with 1 clip, not with the default
    // 1000.
    const int clips = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 21;
    QTemporaryDir dir;
    QTextStream out(stdout);

    JoinJobInputs inputs;
    inputs.ffmpeg_path = QStringLiteral("/usr/bin/ffmpeg");
    inputs.ffprobe_path = QStringLiteral("/usr/bin/ffprobe");
    inputs.temp_dir = dir.filePath(QStringLiteral("temp"));
    // The items are filled in by hand instead of probed; no media file is created at these paths.
    // Lengths cycle from 7.5 to 11.5 s and the two resolutions alternate, so neighbouring clips
    // differ.
    for (int i = 0; i < clips; ++i) {
        VideoItem v;
        v.path = dir.filePath(QStringLiteral("klip_%1.mp4").arg(i));
        v.name = QStringLiteral("klip_%1.mp4").arg(i);
        v.duration = 7.5 + (i % 5);
        v.resolution = (i % 2) ? QStringLiteral("1920x1080") : QStringLiteral("1280x720");
        v.video_codec = QStringLiteral("h264");
        v.has_audio = true;
        inputs.videos.append(v);
    }
    AudioItem track;
    track.path = dir.filePath(QStringLiteral("lagu.mp3"));
    track.name = QStringLiteral("lagu.mp3");
    track.duration = 3600;
    inputs.audios.append(track);
    inputs.settings.output_dir = dir.path();
    inputs.settings.mode_proses = ProcessMode::Fast;  // several clips: forced onto the re-encode path

    std::vector<double> plan_ms, write_ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const PreparedJoinJob job = prepare_join_job(inputs);
        plan_ms.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Counted in the write time; from the second round on the folder already exists.
        QDir().mkpath(inputs.temp_dir);
        write_join_lists(job);
        write_ms.push_back(t.nsecsElapsed() / 1e6);
        // Printed after both timings are stored, so the output is not measured.
        if (r == 0)
            out << "steps: " << job.steps.size() << ", main command arguments: "
                << job.steps.last().command.size() << ", list entries: " << job.built.video_list_entries.size() << "\n";
    }
    out << "clips: " << clips << ", rounds: " << rounds << "\n";
    out << "median plan (prepare_join_job): " << median(plan_ms) << " ms\n";
    // The sum of two medians, not the median of each round's total: plans of 1, 2, 9 ms with
    // writes of 9, 2, 1 ms print 4, though the median total is 10.
    out << "median plan + concat lists written: " << median(plan_ms) + median(write_ms) << " ms (target < 50)\n";
    return 0;
}
