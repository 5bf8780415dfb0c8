/*
 * Takes a conversion request from source file to finished job and reports the outcome to the page,
 * the log and message boxes. Both entry points read the source on a background thread and continue
 * on the GUI thread, where the source is validated. An immediate start then builds the plan and
 * passes it to the job manager, while a queued request hands over a function that builds it later.
 * Progress and results come back through the on_ methods, which share the page and the optional
 * progress dialog. Either may be absent, so they are tested before use.
 */
#include "ui/window/conversion_controller.h"

#include <QFileInfo>
#include <QMessageBox>

#include "core/base/user_error.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/jobs/export_job.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/compress_trial.h"
#include "core/plans/conversion_jobs.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "ui/pages/conversion_page.h"

namespace {

// The page asked about a file that has the name now and the user chose "Timpa"; a file that
// only appears while the source is read was never asked about and is kept.
OutputPolicy _policy_for_request(const QString &output_path)
{
    return QFileInfo::exists(output_path) ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
}

QStringList _told(const QList<JobNotice> &notices)
{
    QStringList told;
    for (const JobNotice &notice : notices)
        told << notice_for_user(notice);
    return told;
}

} // namespace

// The window is the QObject parent and deletes the controller. `tools` is kept as a function and
// asked at each use, so a changed tool path counts from the next request.
ConversionController::ConversionController(ConversionKind kind, JobManager *jobs, QWidget *window,
                                           std::function<ConversionTools()> tools)
    : QObject(window), _kind(std::move(kind)), _jobs(jobs), _window(window), _tools(std::move(tools))
{
}

void ConversionController::set_page(ConversionPage *page)
{
    _page = page;
}

// The planner receives only the source and the policy, so it must already carry its own output
// path; `output_path` serves here to choose the policy.
void ConversionController::start(const QString &input_path, const QString &output_path, Planner plan)
{
    if (!QFileInfo(input_path).isFile()) {
        QMessageBox::warning(_window, _kind.box_title, QStringLiteral("File input tidak ditemukan."));
        return;
    }
    // Asked before the read, so that a request that cannot run fails at once with the manager's
    // reason.
    if (const auto refused = _jobs->refusal(_kind.job)) {
        QMessageBox::warning(_window, _kind.box_title, *refused);
        return;
    }
    // Both callbacks below must switch this off again, whether the read succeeds or fails.
    if (_page)
        _page->set_reading_source(true);
    emit log(_kind.log_tag + QStringLiteral(" Membaca info video\u2026"));
    // Fetched on the GUI thread and copied into the job, so the worker does not touch the
    // controller.
    const QString ffprobe = _tools().ffprobe;
    const OutputPolicy policy = _policy_for_request(output_path);
    // With `this` as parent, the callbacks are dropped once the controller is destroyed, so they
    // can use its members.
    _probe = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [this, plan, policy](const QList<VideoItem> &probed) {
            if (_page)
                _page->set_reading_source(false);
            // A second request may have started a job while this one was probed.
            if (_jobs->refusal(_kind.job))
                return;
            const VideoItem source = probed.value(0);
            if (_page)
                _page->on_source_read(source);
            ExportPlan planned;
            // Validation and planning can both throw UserError. Nothing has been started by then,
            // so showing the text and returning leaves no job to undo.
            try {
                validate_conversion_source(source);
                planned = plan(source, policy);
            } catch (const UserError &e) {
                QMessageBox::warning(_window, _kind.box_title, e.text());
                return;
            }
            // Only reached with a complete plan, so a rejected source does not put the page into
            // its running state.
            if (_page)
                _page->on_job_started();
            ExportJob *job = _jobs->start(_kind.job, std::move(planned));
            // An empty text means this kind has no progress dialog; the pointer stays null and
            // progress goes to the page alone.
            if (_kind.progress_dialog_text.isEmpty())
                return;
            _progress_dialog = new ExportProgressDialog(_window);
            _progress_dialog->set_job(job);
            _progress_dialog->set_progress(0, _kind.progress_dialog_text);
            _progress_dialog->show();
        },
        [this](const QString &error) {
            if (_page)
                _page->set_reading_source(false);
            QMessageBox::warning(_window, _kind.box_title, error);
        });
}

// Unlike start, this does not ask the manager for a refusal, since an entry may wait behind a
// running job. The source is still read and validated now, so an unsuitable file is reported at
// once rather than when its turn comes.
void ConversionController::queue(const QString &input_path, const QString &output_path, bool replace_existing,
                                 Planner plan)
{
    const QString ffprobe = _tools().ffprobe;
    _probe = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [this, output_path, replace_existing, plan](const QList<VideoItem> &probed) {
            const VideoItem source = probed.value(0);
            try {
                validate_conversion_source(source);
            } catch (const UserError &e) {
                QMessageBox::warning(_window, _kind.box_title, e.text());
                return;
            }
            // A file that appears under the name while the entry waits is not replaced: the
            // result takes the next free number, and the queue's row says so. Only a file the
            // user was asked about and chose "Timpa" for is replaced.
            const OutputPolicy policy = replace_existing ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
            const QString name = QFileInfo(output_path).fileName();
            // Only the planner, the source data and the policy are stored; the plan is built when
            // the queue calls the function. A UserError thrown then surfaces at that call, outside
            // the try block above.
            _jobs->enqueue(_kind.queue_page, name, [plan, source, policy] { return plan(source, policy); });
            if (_page)
                _page->show_queued(queued_note(name));
        },
        [this](const QString &error) { QMessageBox::warning(_window, _kind.box_title, error); });
}

// Only passes the request on. The dialog and the page are left as they are until on_finished
// arrives with the Cancelled status.
void ConversionController::cancel()
{
    _jobs->cancel(_kind.job);
}

// The remaining time goes to the dialog only; the page gets the percentage and the status.
void ConversionController::on_progress(int percent, const QString &status, const QString &time_left)
{
    if (_page)
        _page->on_progress(percent, status);
    if (!_progress_dialog)
        return;
    _progress_dialog->set_progress(percent, status);
    _progress_dialog->set_time_left(time_left);
}

void ConversionController::on_finished(const JobResult &result, const QList<JobNotice> &notices)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    // The dialog goes first because the boxes below run their own event loop: it would stay
    // visible behind them, and progress arriving meanwhile must find a null pointer. deleteLater
    // leaves the object alive until control returns to the event loop.
    if (_progress_dialog) {
        _progress_dialog->close();
        _progress_dialog->deleteLater();
        _progress_dialog = nullptr;
    }
    if (_page)
        _page->on_job_finished(result);
    // A cancellation is only logged, without a message box. Whatever is neither Cancelled nor Done
    // is treated as a failure below.
    if (status == JobStatus::Cancelled) {
        emit log(_kind.log_tag + QStringLiteral(" Dibatalkan oleh pengguna."));
        return;
    }
    if (status == JobStatus::Done) {
        emit log(_kind.log_tag + QStringLiteral(" Selesai: ") + output_path);
        _show_done(output_path, notices);
        return;
    }
    emit log(_kind.log_tag + QStringLiteral(" Gagal: ") + result.message);
    show_job_failure(_window, _kind.failure_title, explain_conversion_failure(result, _kind.failure_fallback));
}

// Removes the dialog without touching the job, whose later progress then reaches the page only.
// hide() sends no close event, so a close handler in the dialog does not run.
void ConversionController::close_progress_dialog()
{
    if (!_progress_dialog)
        return;
    _progress_dialog->hide();
    _progress_dialog->deleteLater();
    _progress_dialog = nullptr;
}

void ConversionController::_show_done(const QString &output_path, const QList<JobNotice> &notices)
{
    // A converted stream gets the result dialog (play, open the folder); a compression shows its
    // result on the page, with the size it saved, and only what the job told on the way.
    if (_kind.job == JobKind::Cbr) {
        // If the output is already gone, the result dialog is skipped, as it would have nothing to
        // play or show.
        if (QFileInfo(output_path).isFile()) {
            ExportDoneDialog done(output_path, _window, _tools().ffplay);
            done.set_notices(_told(notices));
            done.exec();
        }
        return;
    }
    // Compares the source's size with the output's. The source path is read from the page at this
    // moment; without a page its size counts as 0. An empty text means there is nothing to log.
    const QString grew =
        compress_growth_text(QFileInfo(_page ? _page->source_path() : QString()).size(), QFileInfo(output_path).size());
    if (!grew.isEmpty())
        emit log(_kind.log_tag + QStringLiteral(" ") + grew);
    const QStringList told = _told(notices);
    // All notices share one box, one per line, so the user confirms once; without notices no box
    // appears.
    if (!told.isEmpty())
        QMessageBox::information(_window, _kind.box_title, told.join(QLatin1Char('\n')));
}
