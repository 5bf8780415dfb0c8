// FFmpeg's standard error through the line splitter, its times through the job percentage.
// Input: two control bytes (piece size and share pattern; steps, target length, step changes,
// weighted steps, replaced rest), then the stream.

#include "core/ffmpeg/ffmpeg_stderr.h"
#include "core/ffmpeg/job_percent.h"
#include "fuzz_check.h"

#include <cmath>

namespace {

class CheckingSink : public FFmpegStderrSink {
public:
    bool stream_has_replacement_char = false;
    JobPercent percent;

    void message_line(const QString &line) override
    {
        // Status fragments before a line feed stay inside its line; the line ends are gone.
        FUZZ_REQUIRE(!line.contains(QLatin1Char('\n')) && !line.endsWith(QLatin1Char('\r')),
                     "a message line holds a line end");
        FUZZ_REQUIRE(line.size() <= FFmpegStderrSplitter::MAX_PENDING, "a message line exceeds the cap");
        // Bytes that are not UTF-8 are dropped, not turned into replacement characters.
        FUZZ_REQUIRE(stream_has_replacement_char || !line.contains(QChar(0xFFFD)),
                     "invalid UTF-8 became a replacement character");
    }

    void progress_time(double seconds) override
    {
        FUZZ_REQUIRE(std::isfinite(seconds) && seconds >= 0.0, "progress time not finite or negative");
        const int before = percent.percent();
        const int now = percent.at_output_time(seconds);
        FUZZ_REQUIRE(now >= 1 && now <= 99, QStringLiteral("percent %1 outside 1..99").arg(now));
        FUZZ_REQUIRE(now >= before, QStringLiteral("percent went down from %1 to %2").arg(before).arg(now));
    }
};

// Step weights as planners give them, and as they must never break the bar: shares and lengths
// that are zero, negative, not a number or infinite.
const JobPercent::Step PATTERNS[4][4] = {
    {{1.0, 20.0}, {9.0, 0.0}, {0.5, 3.0}, {3.0, 0.0}},
    {{0.0, 0.0}, {1.0, -1.0}, {NAN, 5.0}, {2.0, NAN}},
    {{1e-9, 1e300}, {1e9, 0.001}, {1.0, INFINITY}, {-4.0, 0.0}},
    {{INFINITY, 1.0}, {0.02, 0.0}, {60.0, 60.0}, {1.0, 0.0}},
};

QList<JobPercent::Step> pattern_steps(int pattern, int first, int count)
{
    QList<JobPercent::Step> steps;
    for (int i = 0; i < count; ++i)
        steps << PATTERNS[pattern & 3][(first + i) & 3];
    return steps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int piece = 1 + data[0] % 64 * 17;  // 1 .. 1072 bytes: below, at and above READ_SIZE
    const int steps = 1 + (data[1] & 3);
    static const double targets[] = {0.0, -1.0, NAN, 0.001, 1.0, 30.0, 3600.0, 1e300};
    const double target = targets[(data[1] >> 2) & 7];
    const bool step_on_piece_end = data[1] & 0x20;
    const bool weighted = data[1] & 0x40;
    const bool replace_rest = data[1] & 0x80;
    const int pattern = data[0] >> 6;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), int(size - 2));

    CheckingSink sink;
    sink.stream_has_replacement_char = stream.contains("\xEF\xBF\xBD");
    if (weighted)
        sink.percent.start_job(pattern_steps(pattern, 0, steps), target);
    else
        sink.percent.start_job(steps, target);
    int step = 0;
    sink.percent.start_step(step);

    FFmpegStderrSplitter splitter;
    for (int at = 0; at < stream.size(); at += piece) {
        splitter.feed(stream.constData() + at, qMin(piece, stream.size() - at), sink);
        FUZZ_REQUIRE(splitter.pending_size() <= FFmpegStderrSplitter::MAX_PENDING, "pending bytes exceed the cap");
        if (step_on_piece_end && step + 1 < sink.percent.total_steps()) {
            const int before = sink.percent.percent();
            if (replace_rest) {
                // A skipped step: the rest of the job is replaced by other steps.
                sink.percent.replace_rest(pattern_steps(pattern + 1, step, steps - step - 1));
                FUZZ_REQUIRE(sink.percent.percent() == before, "replacing the rest moved the bar");
                if (step + 1 >= sink.percent.total_steps())
                    continue;
            }
            sink.percent.step_done();
            sink.percent.start_step(++step);
            FUZZ_REQUIRE(sink.percent.percent() >= before && sink.percent.percent() <= 99,
                         "a new step moved the bar back or to the end");
        }
    }
    splitter.finish(sink);
    FUZZ_REQUIRE(splitter.pending_size() == 0, "finish left bytes pending");

    double seconds = -1.0;
    if (parse_progress_time(stream, &seconds))
        FUZZ_REQUIRE(std::isfinite(seconds) && seconds >= 0.0, "parsed time not finite or negative");
    return 0;
}
