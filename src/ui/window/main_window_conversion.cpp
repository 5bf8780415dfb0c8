// The CBR and compression pages' jobs: the window probes the source again, plans the one
// command in the core and runs it through the job manager as an ExportJob, so an existing
// file chosen as output is replaced only after success and a cancel leaves it untouched.
#include "ui/window/main_window.h"
#include "ui/widgets/media_drop_zone.h"
#include "ui/widgets/page_parts.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/plans/compress_trial.h"
#include "core/plans/conversion_jobs.h"
#include "core/media/encoder_detector.h"
#include "core/jobs/export_job.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/media/ffprobe_utils.h"
#include "core/jobs/job_temp_folder.h"
#include "core/base/user_error.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "core/jobs/job_manager.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/log_page.h"

bool MainWindow::_conversion_running(JobKind kind) const
{
    return jobs->is_running(kind);
}

// ---------------------------------------------------------------------------------------
// CBR

OutputPolicy MainWindow::_policy_for_request(const QString &output_path)
{
    // The page asked about a file that has the name now and the user chose "Timpa"; a file that
    // only appears while the source is read was never asked about and is kept.
    return QFileInfo::exists(output_path) ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
}

void MainWindow::_start_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                            int keyframe_seconds, bool keep_audio)
{
    if (!QFileInfo(input_path).isFile()) {
        QMessageBox::warning(this, QStringLiteral("CBR"), QStringLiteral("File input tidak ditemukan."));
        return;
    }
    if (const auto refused = jobs->refusal(JobKind::Cbr)) {
        QMessageBox::warning(this, QStringLiteral("CBR"), *refused);
        return;
    }
    // Greyed while the source is read again: the page's file choice holds the focus meanwhile.
    pass_focus(cbr_page()->_btn_start, cbr_page()->drop_zone);
    cbr_page()->_btn_start->setEnabled(false);
    tab_log->append_log(QStringLiteral("[CBR] Membaca info video\u2026"));
    const QString ffprobe = ffprobe_path;
    const OutputPolicy policy = _policy_for_request(output_path);
    _cbr_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            cbr_page()->_btn_start->setEnabled(true);
            // A second request may have started a job while this one was probed.
            if (jobs->refusal(JobKind::Cbr))
                return;
            ExportPlan plan;
            try {
                const VideoItem source = probed.value(0);
                validate_conversion_source(source);
                const CbrJob job =
                    plan_cbr_job(ffmpeg_path, source, output_path, preset_key, keyframe_seconds, keep_audio, policy);
                plan = export_plan_for(job, JobTempFolder::create(temp_dir), ffprobe_path);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("CBR"), e.text());
                return;
            }
            cbr_page()->on_cbr_started();
            ExportJob *job = jobs->start(JobKind::Cbr, std::move(plan));
            _cbr_progress_dlg = new ExportProgressDialog(this);
            _cbr_progress_dlg->set_job(job);
            _cbr_progress_dlg->set_progress(0, QStringLiteral("CONVERT TO CBR\u2026"));
            _cbr_progress_dlg->show();
        },
        [this](const QString &error) {
            cbr_page()->_btn_start->setEnabled(true);
            QMessageBox::warning(this, QStringLiteral("CBR"), error);
        });
}

void MainWindow::_cancel_cbr()
{
    jobs->cancel(JobKind::Cbr);
}

void MainWindow::_on_cbr_progress(int value, const QString &status, const QString &time_left)
{
    cbr_page()->on_progress(value, status);
    if (!_cbr_progress_dlg)
        return;
    _cbr_progress_dlg->set_progress(value, status);
    _cbr_progress_dlg->set_time_left(time_left);
}

void MainWindow::_on_cbr_finished(const JobResult &result, const QList<JobNotice> &notices)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    if (_cbr_progress_dlg) {
        _cbr_progress_dlg->close();
        _cbr_progress_dlg->deleteLater();
        _cbr_progress_dlg = nullptr;
    }
    cbr_page()->on_cbr_finished(result);
    if (status == JobStatus::Cancelled) {
        tab_log->append_log(QStringLiteral("[CBR] Dibatalkan oleh pengguna."));
        return;
    }
    if (status == JobStatus::Done) {
        tab_log->append_log(QStringLiteral("[CBR] Selesai: ") + output_path);
        if (QFileInfo(output_path).isFile()) {
            ExportDoneDialog done(output_path, this, ffplay_path);
            QStringList told;
            for (const JobNotice &notice : notices)
                told << notice_for_user(notice);
            done.set_notices(told);
            done.exec();
        }
        return;
    }
    tab_log->append_log(QStringLiteral("[CBR] Gagal: ") + result.message);
    show_job_failure(this, QStringLiteral("CBR Gagal"), explain_conversion_failure(result, QStringLiteral("Convert gagal.")));
}

// ---------------------------------------------------------------------------------------
// Compression

void MainWindow::_start_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                                 bool keep_resolution)
{
    if (!QFileInfo(input_path).isFile()) {
        QMessageBox::warning(this, QStringLiteral("Kompres"), QStringLiteral("File input tidak ditemukan."));
        return;
    }
    if (const auto refused = jobs->refusal(JobKind::Compress)) {
        QMessageBox::warning(this, QStringLiteral("Kompres"), *refused);
        return;
    }
    // Greyed while the source is read again: the page's file choice holds the focus meanwhile.
    pass_focus(compress_page()->_btn_compress, compress_page()->drop_zone);
    compress_page()->_btn_compress->setEnabled(false);
    tab_log->append_log(QStringLiteral("[Compress] Membaca info video\u2026"));
    const QString ffprobe = ffprobe_path;
    const OutputPolicy policy = _policy_for_request(output_path);
    _compress_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            compress_page()->_btn_compress->setEnabled(true);
            if (jobs->refusal(JobKind::Compress))
                return;
            const VideoItem source = probed.value(0);
            const auto [width, height] = resolution_size(source.resolution);
            compress_page()->set_video_info(width, height, source.duration);
            ExportPlan plan;
            try {
                validate_conversion_source(source);
                const CompressJob job = plan_compress_job(ffmpeg_path, source, output_path, profile_key,
                                                          keep_resolution, _ensure_encoder_status(), policy);
                plan = export_plan_for(job, JobTempFolder::create(temp_dir), ffprobe_path);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("Kompres"), e.text());
                return;
            }
            compress_page()->on_compress_started();
            jobs->start(JobKind::Compress, std::move(plan));
        },
        [this](const QString &error) {
            compress_page()->_btn_compress->setEnabled(true);
            QMessageBox::warning(this, QStringLiteral("Kompres"), error);
        });
}

void MainWindow::_cancel_compress()
{
    jobs->cancel(JobKind::Compress);
}

void MainWindow::_on_compress_progress(int value, const QString &status)
{
    compress_page()->on_progress(value, status);
}

void MainWindow::_on_compress_finished(const JobResult &result, const QList<JobNotice> &notices)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    compress_page()->on_compress_finished(result);
    if (status == JobStatus::Cancelled) {
        tab_log->append_log(QStringLiteral("[Compress] Dibatalkan oleh pengguna."));
        return;
    }
    if (status == JobStatus::Done) {
        tab_log->append_log(QStringLiteral("[Compress] Selesai: ") + output_path);
        const QString grew = compress_growth_text(QFileInfo(compress_page()->input_path()).size(),
                                                  QFileInfo(output_path).size());
        if (!grew.isEmpty())
            tab_log->append_log(QStringLiteral("[Compress] ") + grew);
        QStringList told;
        for (const JobNotice &notice : notices)
            told << notice_for_user(notice);
        if (!told.isEmpty())
            QMessageBox::information(this, QStringLiteral("Kompres"), told.join(QLatin1Char('\n')));
        return;
    }
    tab_log->append_log(QStringLiteral("[Compress] Gagal: ") + result.message);
    show_job_failure(this, QStringLiteral("Compress Gagal"),
                     explain_conversion_failure(result, QStringLiteral("Proses compress gagal.")));
}

// ---------------------------------------------------------------------------------------
// Queued conversions

void MainWindow::_queue_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                            int keyframe_seconds, bool keep_audio, bool replace_existing)
{
    const QString ffprobe = ffprobe_path;
    _cbr_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            const VideoItem source = probed.value(0);
            try {
                validate_conversion_source(source);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("CBR"), e.text());
                return;
            }
            const QString ffmpeg = ffmpeg_path;
            const QString temp_root = temp_dir;
            // A file that appears under the name while the entry waits is not replaced: the
            // result takes the next free number, and the queue's row says so. Only a file the
            // user was asked about and chose "Timpa" for is replaced.
            const OutputPolicy policy = replace_existing ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
            jobs->enqueue(QueuePage::Cbr, QFileInfo(output_path).fileName(), [=] {
                const CbrJob job =
                    plan_cbr_job(ffmpeg, source, output_path, preset_key, keyframe_seconds, keep_audio, policy);
                return export_plan_for(job, JobTempFolder::create(temp_root), ffprobe);
            });
            if (tab_cbr)
                tab_cbr->show_queued(queued_note(QFileInfo(output_path).fileName()));
        },
        [this](const QString &error) { QMessageBox::warning(this, QStringLiteral("CBR"), error); });
}

void MainWindow::_queue_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                                 bool keep_resolution, bool replace_existing)
{
    const QString ffprobe = ffprobe_path;
    const EncoderStatus status = _ensure_encoder_status();
    _compress_probe_thread = run_in_background(
        this, [ffprobe, input_path] { return QList<VideoItem>{build_video_item(ffprobe, input_path)}; },
        [=](const QList<VideoItem> &probed) {
            const VideoItem source = probed.value(0);
            try {
                validate_conversion_source(source);
            } catch (const UserError &e) {
                QMessageBox::warning(this, QStringLiteral("Kompres"), e.text());
                return;
            }
            const QString ffmpeg = ffmpeg_path;
            const QString temp_root = temp_dir;
            const OutputPolicy policy = replace_existing ? OutputPolicy::ReplaceExisting : OutputPolicy::KeepExisting;
            jobs->enqueue(QueuePage::Compress, QFileInfo(output_path).fileName(), [=] {
                const CompressJob job =
                    plan_compress_job(ffmpeg, source, output_path, profile_key, keep_resolution, status, policy);
                return export_plan_for(job, JobTempFolder::create(temp_root), ffprobe);
            });
            if (tab_compress)
                tab_compress->show_queued(queued_note(QFileInfo(output_path).fileName()));
        },
        [this](const QString &error) { QMessageBox::warning(this, QStringLiteral("Kompres"), error); });
}
