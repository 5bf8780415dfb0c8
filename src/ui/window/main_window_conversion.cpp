// The CBR and compression pages' jobs go through one conversion controller each; here the
// window gives each page's request its plan: the one command planned in the core for the source
// as read again, run through the job manager as an ExportJob.
#include "ui/window/main_window.h"

#include "core/jobs/job_temp_folder.h"
#include "core/plans/conversion_jobs.h"
#include "ui/pages/cbr_page.h"
#include "ui/pages/compress_page.h"
#include "ui/pages/log_page.h"
#include "ui/window/conversion_controller.h"

// Both pointers stay null until this runs, and the page wiring below and cbr_progress_dialog() use
// them unchecked, so it has to come first. It in turn needs `jobs` and the log page to be set
// already: the controllers receive the value `jobs` has now, and connect() cannot attach to a null
// receiver.
void MainWindow::_create_conversion_controllers()
{
    // Captures the window, not the paths, so each call reads `_tools` afresh. After set_tools()
    // changes ffprobe from A to B, the next call here gives B, while a planner built before the
    // change still carries A.
    const auto tools = [this] { return ConversionTools{_tools.ffprobe, _tools.ffplay}; };
    _cbr = new ConversionController({JobKind::Cbr, QueuePage::Cbr, QStringLiteral("CBR"), QStringLiteral("[CBR]"),
                                     QStringLiteral("CBR Gagal"), QStringLiteral("Convert gagal."),
                                     QStringLiteral("CONVERT TO CBR\u2026")},
                                    jobs, this, tools);
    _compress = new ConversionController({JobKind::Compress, QueuePage::Compress, QStringLiteral("Kompres"),
                                          QStringLiteral("[Compress]"), QStringLiteral("Compress Gagal"),
                                          QStringLiteral("Proses compress gagal."), QString()},
                                         jobs, this, tools);
    for (ConversionController *controller : {_cbr, _compress})
        connect(controller, &ConversionController::log, _pages.log, &TabLog::append_log);
}

namespace {

// The tools, the temporary folder and the encoders are taken when the page asks, so that a
// queued entry runs with what was set when it was queued.
ConversionController::Planner cbr_planner(const WindowTools &tools, const QString &output_path,
                                          const QString &preset_key, int keyframe_seconds, bool keep_audio)
{
    // `[=]` copies the whole WindowTools and the strings even though they arrive as references, so
    // the planner can outlive the signal that created it. Only the source and the output policy
    // are left open until the call.
    return [=](const VideoItem &source, OutputPolicy policy) {
        const CbrJob job =
            plan_cbr_job(tools.ffmpeg, source, output_path, preset_key, keyframe_seconds, keep_audio, policy);
        // The temporary folder is requested inside the lambda, once per planning call and not when
        // the planner is built. It also comes after the command is planned, so a plan that throws
        // has not created a folder.
        return export_plan_for(job, JobTempFolder::create(tools.temp_folder), tools.ffprobe);
    };
}

ConversionController::Planner compress_planner(const WindowTools &tools, const QString &output_path,
                                               const QString &profile_key, bool keep_resolution,
                                               const EncoderStatus &status)
{
    // `status` is copied along with the rest: a detection that finishes later does not change the
    // encoders this planner uses.
    return [=](const VideoItem &source, OutputPolicy policy) {
        const CompressJob job =
            plan_compress_job(tools.ffmpeg, source, output_path, profile_key, keep_resolution, status, policy);
        return export_plan_for(job, JobTempFolder::create(tools.temp_folder), tools.ffprobe);
    };
}

} // namespace

// Call it once per page: connections to lambdas are not deduplicated, so a second call would start
// or queue every request twice.
void MainWindow::_wire_cbr_page(TabCbr *page)
{
    _cbr->set_page(page);
    connect(page, &TabCbr::request_cbr, this,
            [this](const QString &input_path, const QString &output_path, const QString &preset_key,
                   int keyframe_seconds, bool keep_audio) {
                // The same output path goes to the controller and into the planner; keep the two
                // equal, or the command would write to a file other than the one the controller
                // was told about.
                _cbr->start(input_path, output_path,
                            cbr_planner(_tools, output_path, preset_key, keyframe_seconds, keep_audio));
            });
    connect(page, &TabCbr::queue_cbr, this,
            [this](const QString &input_path, const QString &output_path, const QString &preset_key,
                   int keyframe_seconds, bool keep_audio, bool replace_existing) {
                // `replace_existing` goes to the controller alone; the planner sees only the
                // OutputPolicy it is called with.
                _cbr->queue(input_path, output_path, replace_existing,
                            cbr_planner(_tools, output_path, preset_key, keyframe_seconds, keep_audio));
            });
    connect(page, &TabCbr::request_cancel, _cbr, &ConversionController::cancel);
}

void MainWindow::_wire_compress_page(TabCompress *page)
{
    _compress->set_page(page);
    connect(page, &TabCompress::request_compress, this,
            [this](const QString &input_path, const QString &output_path, const QString &profile_key,
                   bool keep_resolution) {
                // The encoder status is an argument, so it is obtained before start() is entered,
                // on each request and not when the page is wired.
                _compress->start(input_path, output_path,
                                 compress_planner(_tools, output_path, profile_key, keep_resolution,
                                                  _ensure_encoder_status()));
            });
    connect(page, &TabCompress::queue_compress, this,
            [this](const QString &input_path, const QString &output_path, const QString &profile_key,
                   bool keep_resolution, bool replace_existing) {
                // Here the status is fixed at queueing time, however long the entry waits.
                _compress->queue(input_path, output_path, replace_existing,
                                 compress_planner(_tools, output_path, profile_key, keep_resolution,
                                                  _ensure_encoder_status()));
            });
    connect(page, &TabCompress::request_cancel, _compress, &ConversionController::cancel);
}

ExportProgressDialog *MainWindow::cbr_progress_dialog() const
{
    return _cbr->progress_dialog();
}
