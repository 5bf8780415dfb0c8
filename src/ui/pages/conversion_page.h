#pragma once

#include <QWidget>

#include "core/ffmpeg/job_result.h"
#include "core/media/media_models.h"

// What the window's conversion controller tells a one-file conversion page (CBR, compression):
// the page asks for a job with its own signals and shows what becomes of it.
class ConversionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The chosen source is read again before the job: the start is greyed meanwhile, and if it
    // had the focus the page's file choice takes it.
    virtual void set_reading_source(bool reading) = 0;
    // What that reading found, before the job is planned.
    virtual void on_source_read(const VideoItem &) {}
    // The conversion went to the queue instead of running here.
    virtual void show_queued(const QString &note) = 0;
    virtual void on_job_started() = 0;
    virtual void on_progress(int percent, const QString &status) = 0;
    virtual void on_job_finished(const JobResult &result) = 0;
    // Where a keyboard user starts on the page: its file choice.
    virtual QWidget *main_control() const = 0;
    // The file the page converts.
    virtual QString source_path() const = 0;
};
