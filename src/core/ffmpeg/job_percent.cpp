#include "core/ffmpeg/job_percent.h"

#include <algorithm>
#include <cmath>

namespace {

// Growth factor and floor of the length guess when the caller does not know the output length.
constexpr double ESTIMATE_FACTOR = 1.12;
constexpr double MINIMUM_ESTIMATE = 0.25;
// Most one step may show before it has really ended, so the bar never claims a finished step early.
constexpr double LOCAL_CAP_KNOWN = 0.999;
constexpr double LOCAL_CAP_UNKNOWN = 0.97;
constexpr int RUNNING_CAP = 99;

double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A share that is not a positive number would stall or reverse the bar; it counts as nothing.
double usable_share(double share)
{
    return std::isfinite(share) && share > 0.0 ? share : 0.0;
}

} // namespace

void JobPercent::start_job(int total_steps, double target_duration)
{
    QList<Step> steps;
    for (int i = 0; i < std::max(1, total_steps); ++i)
        steps << Step{};
    start_job(steps, target_duration);
}

void JobPercent::start_job(const QList<Step> &steps, double target_duration)
{
    _steps = steps.isEmpty() ? QList<Step>{Step{}} : steps;
    _index = 0;
    _target_duration = finite_or_zero(target_duration);
    _peak_output_seconds = 0.0;
    _percent = 1;
}

void JobPercent::replace_rest(const QList<Step> &rest)
{
    _steps = _steps.mid(0, _index + 1) + rest;
}

double JobPercent::_before(int index) const
{
    double sum = 0.0;
    for (int i = 0; i < index && i < _steps.size(); ++i)
        sum += usable_share(_steps.at(i).share);
    return sum;
}

double JobPercent::_total_share() const
{
    return _before(int(_steps.size()));
}

int JobPercent::start_step(int index)
{
    _index = std::clamp(index, 0, int(_steps.size()) - 1);
    _peak_output_seconds = 0.0;
    const double total = _total_share();
    const double before = total > 0.0 ? _before(_index) / total : double(_index) / _steps.size();
    // A step after every weighed one (a share of 0) starts at the end of the bar, but the bar
    // never shows 100 before the job has ended.
    const int step_edge = std::clamp(int(before * 100.0), 1, RUNNING_CAP);
    _percent = std::max(_percent, step_edge);
    return _percent;
}

void JobPercent::step_done()
{
    const double total = _total_share();
    const double after = total > 0.0 ? _before(_index + 1) / total : double(_index + 1) / _steps.size();
    _percent = std::max(_percent, int(after * 99.0));
}

int JobPercent::at_output_time(double seconds)
{
    // A time that is not a number says nothing about the progress.
    if (!std::isfinite(seconds))
        return _percent;
    _peak_output_seconds = std::max(_peak_output_seconds, seconds);
    const Step &step = _steps.at(_index);
    const double length = finite_or_zero(step.output_seconds) > 0.0 ? step.output_seconds : _target_duration;
    double local = 0.0;
    if (length > 0) {
        local = std::clamp(seconds / length, 0.0, LOCAL_CAP_KNOWN);
    } else {
        const double estimate = std::max(_peak_output_seconds * ESTIMATE_FACTOR, MINIMUM_ESTIMATE);
        local = std::clamp(seconds / estimate, 0.0, LOCAL_CAP_UNKNOWN);
    }
    // Written as (before + share x local) / total so that equal steps give exactly the
    // arithmetic of (index + local) / steps.
    double total = _total_share();
    double before = _before(_index);
    double share = usable_share(step.share);
    if (!(total > 0.0)) {
        total = double(_steps.size());
        before = double(_index);
        share = 1.0;
    }
    const double overall = (before + share * local) / total * 100.0;
    const int percent = std::min(int(overall), RUNNING_CAP);
    const int step_floor = int(before / total * 99.0);
    _percent = std::max({percent, step_floor, _percent});
    return _percent;
}
