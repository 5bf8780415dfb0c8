#pragma once

#include <QString>

#include "core/ffmpeg/job_result.h"
#include "core/jobs/export_job.h"

namespace test_jobs {

// A job's end as the job manager hands it to a page. For Failed: FFmpeg ended its only step
// with code 1 and these last lines, with the text the job shows for that.
inline JobResult ended(JobStatus status, const QString &output_path = QString(), const QString &ffmpeg_tail = QString())
{
    JobResult result;
    result.status = status;
    result.output_path = output_path;
    if (status == JobStatus::Cancelled)
        result.failure = FailureKind::Cancelled;
    if (status == JobStatus::Failed) {
        result.failure = FailureKind::FFmpegExit;
        result.step_index = 0;
        result.step_count = 1;
        result.exit_code = 1;
        result.ffmpeg_tail = ffmpeg_tail;
        result.message = ffmpeg_failure_text(result);
    }
    return result;
}

} // namespace test_jobs
