// The CBR and compression pages' jobs: the window probes the source again, plans the one
// command in the core and runs it through an ExportJob on the page's own runner, so an existing
// file chosen as output is replaced only after success and a cancel leaves it untouched.
#include "ui/main_window.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/conversion_jobs.h"
#include "core/encoder_detector.h"
#include "core/export_job.h"
#include "core/ffmpeg_runner.h"
#include "core/ffprobe_utils.h"
#include "core/job_temp_folder.h"
#include "core/user_error.h"
#include "ui/export_flow_dialogs.h"
#include "ui/tabs_cbr.h"
#include "ui/tabs_compress.h"
#include "ui/tabs_log.h"

namespace {

// A null job counts as not running. Pending counts as running, so a job that has been created but
// not yet started already blocks a second one.
bool _job_running(const ExportJob *job)
{
    return job && (job->status() == ExportJobStatus::Pending || job->status() == ExportJobStatus::Running);
}

// Connects a conversion job to the log and to the window's progress and end handlers, in the
// runner's terms (a cancel arrives as the runner's cancel message).
template <typename Progress, typename Finished>
void _wire_conversion_job(MainWindow &w, ExportJob *job, Progress progress, Finished finished)
{
    QObject::connect(job, &ExportJob::log_signal, w.tab_log, &TabLog::append_log);
    QObject::connect(job, &ExportJob::progress_signal, &w, progress);
    QObject::connect(job, &ExportJob::finished_signal, &w,
                     [job, finished](ExportJobStatus status, const QString &message) {
                         // The job is still emitting this signal, so it may not be deleted on the
                         // spot; deleteLater waits until control is back in the event loop.
                         job->deleteLater();
                         // The end handlers know a cancel by this exact text, not by a status, so
                         // the job's own message is replaced here.
                         if (status == ExportJobStatus::Cancelled)
                             finished(false, FFmpegRunner::USER_CANCELLED_MESSAGE);
                         else
                             finished(status == ExportJobStatus::Done, message);
                     });
}

} // namespace

bool MainWindow::_conversion_running(const QString &which) const
{
    // Any name other than "cbr" is taken as the compression job, so a misspelt name asks about the
    // wrong one without an error.
    return _job_running(which == QLatin1String("cbr") ? _cbr_job.data() : _compress_job.data());
}

// ---------------------------------------------------------------------------------------
// CBR

void MainWindow::_start_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                            int keyframe_seconds, bool keep_audio)
{
    if (!QFileInfo(input_path).isFile()) {
        QMessageBox::warning(this, QStringLiteral("CBR"), QStringLiteral("File input tidak ditemukan."));
        return;
    }
    if (_conversion_running(QStringLiteral("cbr"))) {
        QMessageBox::warning(this, QStringLiteral("CBR"), QStringLiteral("Proses CBR sedang berjalan."));
        return;
    }
    if (_conversion_running(QStringLiteral("compress"))) {
        QMessageBox::warning(this, QStringLiteral("CBR"), QStringLiteral("Selesaikan Kompres dulu, atau batalkan."));
        return;
    }
    // Blocks a second click while the source is being probed. Both callbacks below enable the
    // button again, whether the probe succeeds or fails.
    tab_cbr->_btn_start->setEnabled(false);
    tab_log->append_log(QStringLiteral("[CBR] Membaca info video\u2026"));
    // A local copy lets the background work run without reading the window's member from another
    // thread.
    const QString ffprobe = ffprobe_path;
    // The first function does the probing in the background, the second takes its result and the
    // third its error text. The callbacks run after this method has returned, so [=] copies the
    // paths and options that came in as references.
    _cbr_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            // Comes before the checks, so that an early return below cannot leave the button
            // disabled.
            tab_cbr->_btn_start->setEnabled(true);
            // A second request may have started a job while this one was probed.
            if (_conversion_running(QStringLiteral("cbr")) || _conversion_running(QStringLiteral("compress")))
                return;
            // Declared outside the try block because the job takes it over after planning has
            // succeeded.
            ExportPlan plan;
            try {
                // value(0) yields a default-constructed item for an empty list, where an index
                // would be out of range; the validation on the next line then judges it.
                const VideoItem source = probed.value(0);
                validate_conversion_source(source);
                const CbrJob job =
                    plan_cbr_job(ffmpeg_path, source, output_path, preset_key, keyframe_seconds, keep_audio);
                for (const QString &line : job.log_lines)
                    tab_log->append_log(line);
                // Kept for _on_cbr_finished, whose signal carries no path. The plan may settle on
                // another path than the requested one, and the export plan is given both.
                _cbr_output_path = job.output_path;
                plan = conversion_export_plan(job.command, job.output_path, source.duration, job.output_policy,
                                              JobTempFolder::create(temp_dir), job.requested_output_path);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("CBR"), e.text());
                return;
            }
            // Reached only once planning has succeeded, so a UserError leaves the page out of its
            // started state.
            tab_cbr->on_cbr_started();
            auto *job = new ExportJob(std::move(plan), _cbr_runner, this);
            // Stored before the start, so that _conversion_running and _cancel_cbr can already see
            // the job.
            _cbr_job = job;
            _wire_conversion_job(*this, job, &MainWindow::_on_cbr_progress,
                                 [this](bool ok, const QString &message) { _on_cbr_finished(ok, message); });
            _cbr_progress_dlg = new ExportProgressDialog(this);
            _cbr_progress_dlg->set_job(job);
            _cbr_progress_dlg->set_progress(0, QStringLiteral("CONVERT TO CBR\u2026"));
            _cbr_progress_dlg->show();
            // A new estimate and a restarted clock keep the timings of an earlier run out of this
            // one.
            _cbr_estimate = TimeLeftEstimate();
            _cbr_clock.start();
            // Starting comes last: the progress and end handlers use the connections, dialog,
            // estimate and clock set up above, and a job that reports at once must find them
            // ready.
            job->start();
        },
        [this](const QString &error) {
            tab_cbr->_btn_start->setEnabled(true);
            QMessageBox::warning(this, QStringLiteral("CBR"), error);
        });
}

void MainWindow::_cancel_cbr()
{
    // Does nothing when there is no job. The page is not reset here; that happens when the job
    // reports its end and _on_cbr_finished receives the cancel message.
    if (_cbr_job)
        _cbr_job->cancel();
}

void MainWindow::_on_cbr_progress(int value, const QString &status)
{
    tab_cbr->on_progress(value, status);
    // The page has its progress by now; the rest serves the dialog, which is null once
    // _on_cbr_finished has dropped it.
    if (!_cbr_progress_dlg)
        return;
    _cbr_progress_dlg->set_progress(value, status);
    _cbr_estimate.update(value, _cbr_clock.isValid() ? _cbr_clock.elapsed() : 0);
    // Without a positive estimate the text is cleared, so no stale or zero time is shown.
    _cbr_progress_dlg->set_time_left(_cbr_estimate.seconds_left() > 0
                                         ? QStringLiteral("Perkiraan sisa waktu: ") + _cbr_estimate.text()
                                         : QString());
}

void MainWindow::_on_cbr_finished(bool success, const QString &message)
{
    // The progress dialog goes first, so it does not stay open beside the modal dialogs below.
    // Clearing the pointer makes a late progress report skip it.
    if (_cbr_progress_dlg) {
        _cbr_progress_dlg->close();
        _cbr_progress_dlg->deleteLater();
        _cbr_progress_dlg = nullptr;
    }
    // Covers the page updates as well as the dialogs: a standard exception from any of them ends
    // as a log line and does not escape into Qt's signal delivery.
    try {
        // Has to be tested before the failure branch, since a cancel also arrives with success
        // false and would otherwise be shown as an error.
        if (!success && message == FFmpegRunner::USER_CANCELLED_MESSAGE) {
            tab_cbr->on_cbr_finished(false, QString(), FFmpegRunner::USER_CANCELLED_MESSAGE);
            tab_log->append_log(QStringLiteral("[CBR] Dibatalkan oleh pengguna."));
            return;
        }
        if (success) {
            tab_cbr->on_cbr_finished(true, _cbr_output_path, QString());
            tab_log->append_log(QStringLiteral("[CBR] Selesai: ") + _cbr_output_path);
            // The result dialog is offered only if the file is really on disk at this moment.
            // exec() holds this handler until the user closes it.
            if (QFileInfo(_cbr_output_path).isFile()) {
                ExportDoneDialog done(_cbr_output_path, this, ffplay_path);
                done.exec();
            }
            return;
        }
        tab_cbr->on_cbr_finished(false, QString(), message);
        tab_log->append_log(QStringLiteral("[CBR] Gagal: ") + message);
        QMessageBox::critical(this, QStringLiteral("CBR Gagal"),
                              message.isEmpty() ? QStringLiteral("Convert gagal.") : message);
    } catch (const std::exception &e) {
        tab_log->append_log(QStringLiteral("[CBR] Error UI selesai: ") + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------
// Compression

void MainWindow::_start_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                                 bool keep_resolution)
{
    if (!QFileInfo(input_path).isFile()) {
        QMessageBox::warning(this, QStringLiteral("Compress"), QStringLiteral("File input tidak ditemukan."));
        return;
    }
    if (_conversion_running(QStringLiteral("compress"))) {
        QMessageBox::warning(this, QStringLiteral("Compress"), QStringLiteral("Proses compress sedang berjalan."));
        return;
    }
    tab_compress->_btn_compress->setEnabled(false);
    tab_log->append_log(QStringLiteral("[Compress] Membaca info video\u2026"));
    const QString ffprobe = ffprobe_path;
    // Works like the CBR probe: background work on copied paths, then a callback for the result
    // and one for the error.
    _compress_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            tab_compress->_btn_compress->setEnabled(true);
            // Asks again, because a job may have been started while the probe was running.
            if (_conversion_running(QStringLiteral("compress")))
                return;
            const VideoItem source = probed.value(0);
            const auto [width, height] = resolution_size(source.resolution);
            // Done before validation, so the page receives the size and length even when the
            // source is then refused.
            tab_compress->set_video_info(width, height, source.duration);
            ExportPlan plan;
            try {
                validate_conversion_source(source);
                // Unlike the CBR plan, this one also depends on the encoder status, which is
                // obtained here, after the source has passed validation.
                const CompressJob job = plan_compress_job(ffmpeg_path, source, output_path, profile_key,
                                                          keep_resolution, _ensure_encoder_status());
                for (const QString &line : job.log_lines)
                    tab_log->append_log(line);
                // Remembered for _on_compress_finished, which reports this planned path and not
                // the one the user typed.
                _compress_output_path = job.output_path;
                plan = conversion_export_plan(job.command, job.output_path, source.duration, job.output_policy,
                                              JobTempFolder::create(temp_dir), job.requested_output_path);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("Compress"), e.text());
                return;
            }
            // The page itself shows the progress of this job; no separate progress dialog is
            // opened as for CBR.
            tab_compress->on_compress_started();
            auto *job = new ExportJob(std::move(plan), _compress_runner, this);
            _compress_job = job;
            _wire_conversion_job(*this, job, &MainWindow::_on_compress_progress,
                                 [this](bool ok, const QString &message) { _on_compress_finished(ok, message); });
            // The job is stored and connected before it starts, so its first signals reach the
            // handlers.
            job->start();
        },
        [this](const QString &error) {
            tab_compress->_btn_compress->setEnabled(true);
            QMessageBox::warning(this, QStringLiteral("Compress"), error);
        });
}

void MainWindow::_cancel_compress()
{
    // Only asks the job to stop; the page is told through _on_compress_finished when the job ends.
    if (_compress_job)
        _compress_job->cancel();
}

void MainWindow::_on_compress_progress(int value, const QString &status)
{
    tab_compress->on_progress(value, status);
}

void MainWindow::_on_compress_finished(bool success, const QString &message)
{
    // Tested first for the same reason as in the CBR handler: a cancel is a non-success with a
    // known text and gets no warning box.
    if (!success && message == FFmpegRunner::USER_CANCELLED_MESSAGE) {
        tab_compress->on_compress_finished(false, QString(), FFmpegRunner::USER_CANCELLED_MESSAGE);
        tab_log->append_log(QStringLiteral("[Compress] Dibatalkan oleh pengguna."));
        return;
    }
    if (success) {
        tab_compress->on_compress_finished(true, _compress_output_path, QString());
        tab_log->append_log(QStringLiteral("[Compress] Selesai: ") + _compress_output_path);
        return;
    }
    // The page gets the full message, while the box below shows its first 600 characters: of a
    // 2000-character message, 1400 are left out there. A shorter one appears whole.
    tab_compress->on_compress_finished(false, QString(), message);
    QMessageBox::warning(this, QStringLiteral("Compress Gagal"),
                         QStringLiteral("Proses compress gagal.\n\n") + message.left(600));
}
