#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "core/ffmpeg/ffmpeg_job.h"
#include "core/jobs/export_plan.h"
#include "core/ffmpeg/job_result.h"
#include "core/jobs/job_manager.h"
#include "core/jobs/output_reservation.h"
#include "core/media/media_models.h"
#include "ui/widgets/bg_work.h"

class ConversionPage;
class ExportProgressDialog;
class QWidget;

// What tells the two one-file conversions (CBR, compression) apart in the window.
struct ConversionKind {
    JobKind job;
    QueuePage queue_page;
    QString box_title;         // "CBR", "Kompres"
    QString log_tag;           // "[CBR]", "[Compress]"
    QString failure_title;     // "CBR Gagal"
    QString failure_fallback;  // said when FFmpeg gave no reason: "Convert gagal."
    // The progress dialog's first line while the job runs; empty: the page shows the progress alone.
    QString progress_dialog_text;
};

// The tools a conversion reads its source with and shows its result with, as they are now.
struct ConversionTools {
    QString ffprobe;
    QString ffplay;
};

// One conversion page's jobs: the source is read again (it may have changed since the page read
// it), checked, planned in the core and run, or queued to be planned at its turn; the results
// come back to the page and the user. An existing file chosen as output is replaced only after
// success, and a cancel leaves it untouched (the job's output reservation).
class ConversionController : public QObject {
    Q_OBJECT
public:
    // The job's plan for the source as read now and the output's policy; throws UserError.
    using Planner = std::function<ExportPlan(const VideoItem &source, OutputPolicy policy)>;

    ConversionController(ConversionKind kind, JobManager *jobs, QWidget *window, std::function<ConversionTools()> tools);

    // The page is built when first shown.
    void set_page(ConversionPage *page);

    void start(const QString &input_path, const QString &output_path, Planner plan);
    // `replace_existing`: the user chose "Timpa" for a file that has the name now.
    void queue(const QString &input_path, const QString &output_path, bool replace_existing, Planner plan);
    void cancel();

    // What the job manager reports about this kind's job.
    void on_progress(int percent, const QString &status, const QString &time_left);
    void on_finished(const JobResult &result, const QList<JobNotice> &notices);

    ExportProgressDialog *progress_dialog() const { return _progress_dialog; }
    // The window closes with the job ended: its dialog goes without a result.
    void close_progress_dialog();

signals:
    void log(const QString &text);

private:
    void _show_done(const QString &output_path, const QList<JobNotice> &notices);

    const ConversionKind _kind;
    JobManager *_jobs;
    QWidget *_window;
    std::function<ConversionTools()> _tools;
    QPointer<ConversionPage> _page;
    ExportProgressDialog *_progress_dialog = nullptr;
    BackgroundHandle _probe;
};
