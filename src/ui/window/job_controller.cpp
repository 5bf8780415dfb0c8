#include "ui/window/job_controller.h"

JobController::JobController(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<JobKind>();
}

JobController::~JobController()
{
    end_all();
}

bool JobController::any_running() const
{
    return is_running(JobKind::Export) || is_running(JobKind::Cbr) || is_running(JobKind::Compress);
}

std::optional<QString> JobController::refusal(JobKind kind) const
{
    // A direct job beside the queue's would halve the speed of both and break the queue's
    // promise of one job at a time: it is refused, and the user can queue it instead.
    if (_queue && _queue->is_running())
        return QStringLiteral("Antrian sedang berjalan. Tambahkan export ini ke antrian, atau tunggu sampai antrian "
                              "selesai.");
    switch (kind) {
    case JobKind::Export:
        if (is_running(JobKind::Export))
            return QStringLiteral("Export lain masih berjalan.");
        break;
    case JobKind::Cbr:
        if (is_running(JobKind::Cbr))
            return QStringLiteral("Proses CBR sedang berjalan.");
        // Both re-encode a whole video on every core: side by side each would take twice as long.
        if (is_running(JobKind::Compress))
            return QStringLiteral("Selesaikan Kompres dulu, atau batalkan.");
        break;
    case JobKind::Compress:
        if (is_running(JobKind::Compress))
            return QStringLiteral("Proses compress sedang berjalan.");
        break;
    }
    return std::nullopt;
}

bool JobController::is_running(JobKind kind) const
{
    const ExportJob *running = job(kind);
    return running && running->is_active();
}

ExportJob *JobController::job(JobKind kind) const
{
    const auto it = _running.find(kind);
    return it == _running.end() ? nullptr : it->second.job.data();
}

ExportJob *JobController::start(JobKind kind, ExportPlan plan)
{
    if (refusal(kind))
        return nullptr;
    auto *job = new ExportJob(std::move(plan), this);
    Running &slot = _running[kind];
    slot.job = job;
    slot.estimate = TimeLeftEstimate();
    slot.clock.start();
    connect(job, &ExportJob::log_signal, this, [this, kind](const QString &text) { emit log_signal(kind, text); });
    connect(job, &ExportJob::notice_signal, this,
            [this, kind](const JobNotice &notice) { emit notice_signal(kind, notice); });
    connect(job, &ExportJob::progress_signal, this, [this, kind](int percent, const QString &status) {
        Running &running = _running[kind];
        running.estimate.update(percent, running.clock.elapsed());
        const QString left = running.estimate.seconds_left() > 0
                                 ? QStringLiteral("Perkiraan sisa waktu: ") + running.estimate.text()
                                 : QString();
        emit progress_signal(kind, percent, status, left);
    });
    connect(job, &ExportJob::finished_signal, this, [this, kind, job](JobStatus status, const QString &message) {
        job->deleteLater();
        if (_running[kind].job == job)
            _running.erase(kind);
        emit finished_signal(kind, status, message, job->output_path(), job->notices());
    });
    job->start();
    return job;
}

void JobController::cancel(JobKind kind)
{
    if (ExportJob *running = job(kind))
        running->cancel();
}

void JobController::end_all()
{
    // Deleting a job under way kills its child and removes its files without a signal.
    for (auto &entry : _running)
        delete entry.second.job.data();
    _running.clear();
}
