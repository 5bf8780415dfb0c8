#include "core/job_percent.h"

#include <algorithm>
#include <cmath>

namespace {

// Growth factor and floor of the length guess when the caller does not know the output length.
constexpr double _ESTIMATE_FACTOR = 1.12;
constexpr double _MINIMUM_ESTIMATE = 0.25;
// Most one step may show before it has really ended, so the bar never claims a finished step early.
constexpr double _LOCAL_CAP_KNOWN = 0.999;
constexpr double _LOCAL_CAP_UNKNOWN = 0.97;
constexpr int _RUNNING_CAP = 99;

} // namespace

void JobPercent::start_job(int total_steps, double target_duration)
{
    _total_steps = std::max(1, total_steps);
    _index = 0;
    _target_duration = std::isfinite(target_duration) ? target_duration : 0.0;
    _peak_output_seconds = 0.0;
    _percent = 1;
}

int JobPercent::start_step(int index)
{
    _index = std::clamp(index, 0, _total_steps - 1);
    _peak_output_seconds = 0.0;
    const int step_edge = std::max(1, int(double(_index) / _total_steps * 100.0));
    _percent = std::max(_percent, step_edge);
    return _percent;
}

void JobPercent::step_done()
{
    _percent = std::max(_percent, int(double(_index + 1) / _total_steps * 99.0));
}

int JobPercent::at_output_time(double seconds)
{
    // A time that is not a number says nothing about the progress.
    if (!std::isfinite(seconds))
        return _percent;
    _peak_output_seconds = std::max(_peak_output_seconds, seconds);
    double local = 0.0;
    if (_target_duration > 0) {
        local = std::clamp(seconds / _target_duration, 0.0, _LOCAL_CAP_KNOWN);
    } else {
        const double estimate = std::max(_peak_output_seconds * _ESTIMATE_FACTOR, _MINIMUM_ESTIMATE);
        local = std::clamp(seconds / estimate, 0.0, _LOCAL_CAP_UNKNOWN);
    }
    const double overall = (_index + local) / _total_steps * 100.0;
    int percent = std::min(int(overall), _RUNNING_CAP);
    const int step_floor = int(double(_index) / _total_steps * 99.0);
    _percent = std::max({percent, step_floor, _percent});
    return _percent;
}
