// The join and loop exports from the Export button to the result: the checks, the export modal
// that lends the settings panel to a dialog, the job assembly of the core, the run through an
// ExportJob (which owns the partial output and the temporary files), progress, and the end.
#include "ui/window/main_window.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <exception>

#include "core/media/encoder_detector.h"
#include "core/media/batch_probe.h"
#include "core/jobs/export_job.h"
#include "core/ffmpeg/failure_reason.h"
#include "core/jobs/export_output.h"
#include "core/ffmpeg/ffmpeg_runner.h"
#include "core/media/ffprobe_utils.h"
#include "core/base/filename_safe.h"
#include "core/plans/join_job.h"
#include "core/plans/loop_job.h"
#include "core/base/user_error.h"
#include "ui/widgets/app_icon.h"
#include "ui/dialogs/audio_preview_dialog.h"
#include "ui/widgets/branding.h"
#include "ui/widgets/combo_no_wheel.h"
#include "ui/dialogs/export_flow_dialogs.h"
#include "core/jobs/job_manager.h"
#include "core/jobs/job_temp_folder.h"
#include "ui/window/conversion_controller.h"
#include "ui/window/export_dialog.h"
#include "ui/pages/queue_page.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/export_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "ui/widgets/window_metrics.h"

// ---------------------------------------------------------------------------------------
// Settings as the pages hold them

JoinSettings MainWindow::_join_settings()
{
    JoinSettings s;
    s.output_name = export_page()->output_name_text().trimmed();
    s.output_dir = export_page()->output_folder_text().trimmed();
    s.mode_proses = export_page()->process_mode();
    s.quality = export_page()->join_quality();
    s.encoder_preference = export_page()->encoder_preference();
    s.audio_order = audio_page()->audio_order();
    s.volume_baru = audio_page()->volume_percent();
    s.backsound_enabled = backsound_page()->is_active();
    s.backsound_volume = backsound_page()->volume_value();
    s.auto_duration = export_page()->is_auto_duration();
    s.manual_duration_seconds = export_page()->get_manual_duration_seconds();
    return s;
}

LoopSettings MainWindow::_loop_settings()
{
    LoopSettings s;
    s.loop_mode = loop_page()->current_loop_mode();
    s.target_kind = loop_page()->target_kind();
    s.preset_seconds = loop_page()->preset_duration_seconds();
    s.repeat_count = loop_page()->loop_cycle_repeat_count();
    s.custom_text = loop_page()->custom_duration_text();
    s.mute_audio = loop_page()->is_mute_audio();
    s.output_name = export_page()->output_name_text().trimmed();
    s.output_dir = export_page()->output_folder_text().trimmed();
    return s;
}

// ---------------------------------------------------------------------------------------
// Checks

void MainWindow::_validate_can_start_export()
{
    if (_export.from_loop_tab)
        validate_loop_can_start(_tools.ffmpeg, _tools.ffprobe, _lists.loop.items(), _loop_settings());
    else
        validate_join_can_start(_tools.ffmpeg, _tools.ffprobe, _lists.video.items());
}

void MainWindow::_validate_before_export()
{
    if (_export.from_loop_tab)
        validate_loop_before_export(_tools.ffmpeg, _tools.ffprobe, _lists.loop.items(), _loop_settings());
    else
        validate_join_before_export(_tools.ffmpeg, _tools.ffprobe, _lists.video.items(), _join_settings());
}

// ---------------------------------------------------------------------------------------
// The export road

bool MainWindow::_export_running() const
{
    return jobs->is_running(JobKind::Export);
}

void MainWindow::_start_export()
{
    // The progress dialog cannot be hidden while a job runs; this guards the runner anyway.
    if (_export_running())
        return;
    _export.from_loop_tab = _is_loop_tab_active();
    // The lists are still growing: "Minimal harus ada 1 video." or an export of only the files
    // read so far would both be wrong.
    if (list_busy()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Export"), reading_wait_text(), QMessageBox::Ok, this);
        box.setInformativeText(reading_wait_detail(_reading.done, _reading.total));
        box.exec();
        return;
    }
    try {
        _validate_can_start_export();
    } catch (const UserError &e) {
        QMessageBox::critical(this, QStringLiteral("Validasi"), e.text());
        return;
    }
    const ExportDialog::Choice choice = _show_export_workspace();
    if (choice == ExportDialog::Choice::Cancelled)
        return;
    if (choice == ExportDialog::Choice::Queue) {
        try {
            _validate_before_export();
            _queue_export();
        } catch (const UserError &e) {
            QMessageBox::critical(this, QStringLiteral("Validasi Gagal"), e.text());
        }
        return;
    }
    if (const auto refused = jobs->refusal(JobKind::Export)) {
        QMessageBox::warning(this, QStringLiteral("Export"), *refused);
        return;
    }

    ExportPlan plan;
    _export.name_before = export_page()->output_name_text();
    _export.name_of_export.clear();
    try {
        _validate_before_export();
        plan = _export.from_loop_tab ? _build_loop_export() : _build_commands();
    } catch (const UserError &e) {
        QMessageBox::critical(this, QStringLiteral("Validasi Gagal"), e.text());
        _pages.log->append_log(QStringLiteral("ERROR: ") + e.text());
        return;
    }
    // The planner took the next free name because a file has the chosen one: the user decides,
    // with that free name as the default answer.
    const QString asked = plan.output_base_path;
    if (!asked.isEmpty() && asked != plan.output_path && QFileInfo::exists(asked)) {
        switch (ask_existing_output(this, asked, plan.output_path)) {
        case ExistingOutputChoice::Cancel:
            export_page()->set_output_name(_export.name_before);
            return;
        case ExistingOutputChoice::Replace:
            replace_existing_output(plan);
            export_page()->set_output_name(QFileInfo(asked).fileName());
            break;
        case ExistingOutputChoice::SaveAsFree:
            break;
        }
    }
    _export.name_of_export = export_page()->output_name_text();
    _run_export(std::move(plan));
}

// What a join is made of as the window holds it now, for a direct export and a queued one alike.
JoinJobInputs MainWindow::_join_inputs()
{
    JoinJobInputs inputs;
    inputs.ffmpeg_path = _tools.ffmpeg;
    inputs.ffprobe_path = _tools.ffprobe;
    inputs.videos = _lists.video.items();
    inputs.audios = _lists.audio.items();
    inputs.backsounds = _lists.backsound.items();
    inputs.settings = _join_settings();
    return inputs;
}

// The same for a loop.
LoopJobInputs MainWindow::_loop_inputs()
{
    LoopJobInputs inputs;
    inputs.ffmpeg_path = _tools.ffmpeg;
    inputs.ffprobe_path = _tools.ffprobe;
    inputs.items = _lists.loop.items();
    inputs.settings = _loop_settings();
    return inputs;
}

ExportPlan MainWindow::_build_commands()
{
    JoinJobInputs inputs = _join_inputs();
    // Re-encoding consults the detection; without one yet, the CPU default (and a detection
    // starts in the background for the next export).
    if (join_reencodes(_lists.video.items(), inputs.settings.mode_proses))
        inputs.encoder_status = _ensure_encoder_status();
    std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(_tools.temp_folder);
    inputs.temp_dir = folder->path();

    const PreparedJoinJob job = prepare_join_job(inputs);
    if (job.output_name_update)
        export_page()->set_output_name(*job.output_name_update);
    if (job.audios_shuffled) {
        _lists.audio.set(job.builder_options.audios);
    }
    if (job.encoder.encoder_status_used) {
        if (encoder_status.isEmpty())
            encoder_status = job.encoder.status;
        if (job.encoder.encoder_info_line)
            export_page()->show_encoder_status_line(job.encoder.status);
    }
    export_page()->set_encoder_hints(job.encoder.show_encoder_hints ? get_encoder_detection_hints() : QStringList());
    return export_plan_for(job, folder, _tools.ffprobe);
}

ExportPlan MainWindow::_build_loop_export()
{
    LoopJobInputs inputs = _loop_inputs();
    std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(_tools.temp_folder);
    inputs.temp_dir = folder->path();

    const PreparedLoopJob job = prepare_loop_job(inputs);
    if (job.output_name_update)
        export_page()->set_output_name(*job.output_name_update);
    return export_plan_for(job, folder, _tools.ffprobe);
}

void MainWindow::_run_export(ExportPlan plan)
{
    _pages.log->append_log(QStringLiteral("Mulai export..."));
    ExportJob *job = jobs->start(JobKind::Export, std::move(plan));
    if (!job)
        return;
    _export.progress = new ExportProgressDialog(this);
    _export.progress->set_job(job);
    _export.progress->set_progress(0, QStringLiteral("Menyiapkan\u2026"));
    _export.progress->show();
}

void MainWindow::_on_progress(int value, const QString &status, const QString &time_left)
{
    _pages.log->show_progress(value, status);
    if (!_export.progress)
        return;
    _export.progress->set_progress(value, status);
    _export.progress->set_time_left(time_left);
}

void MainWindow::_on_finished(const JobResult &result, const QList<JobNotice> &notices)
{
    const JobStatus status = result.status;
    const QString &output_path = result.output_path;
    if (_export.progress) {
        _export.progress->close();
        _export.progress->deleteLater();
        _export.progress = nullptr;
    }
    // The export job has already removed its temporary files and, unless it succeeded, its
    // partial output; the final name was never written before success, so a cancel or a
    // failure has nothing more to delete here.
    if (status != JobStatus::Done && !_export.name_of_export.isEmpty()
        && export_page()->output_name_text() == _export.name_of_export)
        export_page()->set_output_name(_export.name_before);
    _export.name_of_export.clear();
    if (status == JobStatus::Cancelled) {
        _pages.log->clear_log();
        return;
    }
    if (status == JobStatus::Done) {
        _pages.log->clear_log();
        if (output_path.isEmpty()) {
            QMessageBox::information(this, QStringLiteral("Selesai"), QStringLiteral("Export selesai"));
            return;
        }
        QStringList told;
        for (const JobNotice &notice : notices)
            told << notice_for_user(notice);
        if (_show_loop_audio_preview_after_export(output_path, told))
            return;
        ExportDoneDialog done(output_path, this, _tools.ffplay);
        done.set_notices(told);
        done.exec();
        return;
    }
    _pages.log->append_log(QStringLiteral("ERROR: ") + result.message);
    _on_progress(0, QStringLiteral("Error"), QString());
    // The headline is the real reason (a read-only folder, a source gone); FFmpeg's own last
    // lines stay behind the details for whoever needs them.
    show_job_failure(this, QStringLiteral("Gagal"), explain_job_failure(result));
}

void MainWindow::_queue_export()
{
    // Everything the export needs, as values taken now: the lists and settings may change
    // while it waits. The plan (name, encoder status, temporary folder) is made when its turn
    // comes.
    const QString temp_root = _tools.temp_folder;
    const QString probe = _tools.ffprobe;
    const QString name = export_page()->output_name_text().trimmed();
    // Asked now, while the user is there; "Timpa" holds for the file that has the name now.
    // Without it a waiting export never replaces: it takes the next free name at its turn.
    const auto settle = [this](const QString &asked) -> std::optional<bool> {
        if (!QFileInfo::exists(asked))
            return false;
        switch (ask_existing_output(this, asked, unique_output_path(asked))) {
        case ExistingOutputChoice::Replace: return true;
        case ExistingOutputChoice::SaveAsFree: return false;
        case ExistingOutputChoice::Cancel: break;
        }
        return std::nullopt;
    };
    if (_export.from_loop_tab) {
        LoopJobInputs inputs = _loop_inputs();
        const std::optional<bool> replace = settle(loop_requested_output_path(inputs));
        if (!replace)
            return;
        jobs->enqueue(QueuePage::Loop, name, [inputs, temp_root, probe, replace = *replace]() mutable {
            std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(temp_root);
            inputs.temp_dir = folder->path();
            ExportPlan plan = export_plan_for(prepare_loop_job(inputs), folder, probe);
            if (replace)
                replace_existing_output(plan);
            return plan;
        });
        return;
    }
    JoinJobInputs inputs = _join_inputs();
    const std::optional<bool> replace =
        settle(resolve_output_path(inputs.settings.output_name, inputs.settings.output_dir).requested_path);
    if (!replace)
        return;
    if (join_reencodes(_lists.video.items(), inputs.settings.mode_proses))
        inputs.encoder_status = _ensure_encoder_status();
    jobs->enqueue(QueuePage::Join, name, [inputs, temp_root, probe, replace = *replace]() mutable {
        std::shared_ptr<JobTempFolder> folder = JobTempFolder::create(temp_root);
        inputs.temp_dir = folder->path();
        ExportPlan plan = export_plan_for(prepare_join_job(inputs), folder, probe);
        if (replace)
            replace_existing_output(plan);
        return plan;
    });
}

void MainWindow::_on_queue_finished(int done, int failed, int cancelled)
{
    QString summary = QStringLiteral("Antrian selesai: %1 selesai, %2 gagal").arg(done).arg(failed);
    if (cancelled > 0)
        summary += QStringLiteral(", %1 dibatalkan").arg(cancelled);
    summary += QLatin1Char('.');
    queue_page()->show_summary(summary);
    _pages.log->append_log(QStringLiteral("[Antrian] ") + summary);
    QMessageBox::information(this, QStringLiteral("Antrian"), summary);
}

bool MainWindow::_show_loop_audio_preview_after_export(const QString &out_path, const QStringList &notices)
{
    if (!_export.from_loop_tab || loop_page()->current_loop_mode() != TabLoop::MODE_AUDIO || out_path.isEmpty() ||
        !QFileInfo(out_path).isFile())
        return false;
    double duration = 0.0;
    try {
        duration = build_audio_item(_tools.ffprobe, out_path).duration;
    } catch (const std::exception &) {
        // An unreadable length only makes the seek bar short until the player reports its own.
    }
    const QString ffplay = !_tools.ffplay.isEmpty() && QFileInfo(_tools.ffplay).isFile() ? _tools.ffplay : QString();
    AudioPreviewDialog dlg(out_path, std::max(0.1, duration), this, QStringLiteral("Preview Hasil Loop Audio"), ffplay);
    dlg.show_result_location(notices);
    dlg.exec();
    return true;
}

// ---------------------------------------------------------------------------------------
// The export modal

void MainWindow::_sync_export_filename_for_loop_tab()
{
    if (_lists.loop.isEmpty())
        return;
    export_page()->set_output_name(loop_modal_output_name(export_page()->output_name_text(), _lists.loop.items()));
}

ExportDialog::Choice MainWindow::_show_export_workspace()
{
    export_page()->reset_after_export_modal();
    const double audio_total = total_audio_duration(_lists.audio.items());
    const double video_total = total_video_duration(_lists.video.items());
    _export.from_loop_tab = _is_loop_tab_active();
    const bool is_loop = _export.from_loop_tab;
    // The join and the loop share the form but not the name: a name typed for one never
    // turns up in the other.
    if (_export.name_is_loop != is_loop) {
        (_export.name_is_loop ? _export.loop_name : _export.join_name) = export_page()->output_name_text();
        const QString &own = is_loop ? _export.loop_name : _export.join_name;
        export_page()->set_output_name(own.isEmpty() ? with_mp4_suffix(DEFAULT_OUTPUT_STEM) : own);
        _export.name_is_loop = is_loop;
    }
    export_page()->set_duration_section_visible(!is_loop);
    // Decided by the core from the listed clips; the panel only shows it.
    export_page()->set_fast_mode_reencodes(!is_loop && join_reencodes(_lists.video.items(), ProcessMode::Fast));
    if (is_loop) {
        _sync_export_filename_for_loop_tab();
    } else {
        export_page()->refresh_duration_summary(audio_total, video_total, _lists.audio.size());
        export_page()->set_output_name(join_modal_output_name(export_page()->output_name_text()));
    }

    ExportDialog dlg(export_page(), is_loop, this);
    _export.dialog = &dlg;
    dlg.may_close = [this, &dlg](ExportDialog::Choice choice) { return _export_may_close(&dlg, choice); };
    const ExportDialog::Choice choice = dlg.run();
    _export.dialog = nullptr;
    return choice;
}

bool MainWindow::_export_may_close(QDialog *dlg, ExportDialog::Choice choice)
{
    try {
        // A folder typed into the name moves to the folder field, where the user sees it.
        const TypedOutputLocation typed =
            split_typed_output_name(export_page()->output_name_text(), export_page()->output_folder_text());
        if (typed.name != export_page()->output_name_text().trimmed()) {
            export_page()->set_output_folder(typed.folder);
            export_page()->set_output_name(typed.name);
        }
        _validate_before_export();
    } catch (const UserError &e) {
        QMessageBox::warning(dlg, QStringLiteral("Validasi"), e.text());
        return false;
    }
    // Refused before the modal closes, so the user can queue the export instead.
    if (choice == ExportDialog::Choice::Start) {
        if (const auto refused = jobs->refusal(JobKind::Export)) {
            QMessageBox::warning(dlg, QStringLiteral("Export"), *refused);
            return false;
        }
    }
    return true;
}

void MainWindow::_pick_output_folder()
{
    const QString folder = choose_folder(QStringLiteral("Pilih Folder Output"));
    if (!folder.isEmpty())
        export_page()->set_output_folder(folder);
}

// ---------------------------------------------------------------------------------------
// Encoder detection

EncoderStatus MainWindow::_ensure_encoder_status()
{
    if (!encoder_status.isEmpty())
        return encoder_status;
    _start_startup_encoder_detection();
    return default_encoder_status();
}

void MainWindow::_detect_encoder()
{
    if (_detect_thread.is_running())
        return;
    clear_encoder_probe_cache();
    encoder_status.clear();
    export_page()->show_detecting(true);
    const QString ffmpeg = _tools.ffmpeg;
    _detect_thread = run_in_background(
        this, [ffmpeg] { return QList<EncoderStatus>{detect_encoders(ffmpeg)}; },
        [this](const QList<EncoderStatus> &result) {
            export_page()->show_detecting(false);
            encoder_status = result.isEmpty() ? EncoderStatus() : result.first();
            const QString line = format_encoder_status_line(encoder_status);
            export_page()->show_encoder_status_line(encoder_status);
            const QStringList hints = get_encoder_detection_hints();
            export_page()->set_encoder_hints(hints);
            export_page()->set_encoder_status(encoder_status, get_encoder_unavailable_reasons());
            for (const QString &part : line.split(QStringLiteral(" | ")))
                _pages.log->append_log(part);
            for (const QString &hint : hints)
                _pages.log->append_log(hint);
        },
        [this](const QString &error) {
            export_page()->show_detecting(false);
            export_page()->show_detection_failed();
            export_page()->set_encoder_status(EncoderStatus());
            QMessageBox::warning(this, QStringLiteral("Deteksi encoder"), error);
        });
}

// ---------------------------------------------------------------------------------------
// Closing while an export runs

void MainWindow::_end_running_exports()
{
    // Ends each job under way at once, leaving no partial output and no temporary files, and
    // without a signal, so no box appears while closing.
    jobs->end_all();
    if (_export.progress) {
        _export.progress->hide();
        _export.progress->deleteLater();
        _export.progress = nullptr;
    }
    _cbr->close_progress_dialog();
}
