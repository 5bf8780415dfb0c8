/*
 * Keeps the first counted and the latest percentage with their clock readings, and works out the
 * time left from those two points when asked.
 */
#include "core/ffmpeg/progress_estimate.h"

#include <cmath>

#include "core/media/ffprobe_utils.h"

void TimeLeftEstimate::update(int percent, qint64 now_ms)
{
    // A percentage that goes back (a new step counting from the start) starts a new rate.
    if (_start_ms >= 0 && percent < _base)
        _start_ms = -1;
    if (percent > 0 && _start_ms < 0) {
        _start_ms = now_ms;
        _base = percent;
    }
    _percent = percent;
    _now_ms = now_ms;
}

qint64 TimeLeftEstimate::seconds_left() const
{
    if (_percent >= 100)
        return 0;
    if (_start_ms < 0 || _percent <= _base)
        return -1;
    const double per_percent = (_now_ms - _start_ms) / 1000.0 / (_percent - _base);
    // From 10 % at 0 s to 30 % at 40 s is 2 s per percent, so 70 % left gives 140, shown as
    // 00:02:20.
    return static_cast<qint64>(std::ceil(per_percent * (100 - _percent)));
}

QString TimeLeftEstimate::text() const
{
    const qint64 left = seconds_left();
    return left < 0 ? QStringLiteral("--:--:--") : format_seconds(static_cast<double>(left));
}
