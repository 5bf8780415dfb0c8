// Previews of list rows: videos in one external ffplay window at a time, sounds in the audio
// preview dialog.
#include "ui/window/main_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "core/base/child_process.h"
#include "ui/dialogs/audio_preview_dialog.h"
#include "ui/widgets/branding.h"
#include "ui/pages/list_page.h"
#include "ui/dialogs/media_preview.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/video_page.h"

namespace {

// How long an ffplay being replaced may take to honour the terminate request.
constexpr int PREVIEW_STOP_GRACE_MS = 400;

// The row the caller named, else the page's current one; -1 when it is not in a list of `count`.
int _pick_row(int row, const ListPage *page, int count)
{
    const int picked = row >= 0 ? row : page->current_row();
    return picked >= 0 && picked < count ? picked : -1;
}

// The window's ffplay when it is there; the dialogs fall back to nothing else.
QString _existing_ffplay(const MainWindow &w)
{
    return !w.tools().ffplay.isEmpty() && QFileInfo(w.tools().ffplay).isFile() ? w.tools().ffplay : QString();
}

// The one tracked ffplay window, sized from the main window, returned to be tracked; the
// system's player without ffplay (nothing to track).
ChildProcess *_play_in_ffplay(MainWindow &w, const QString &path, const QString &title)
{
    const int width = std::max(640, w.width() / 2);
    if (!_existing_ffplay(w).isEmpty()) {
        const QStringList args{QStringLiteral("-autoexit"),
                               QStringLiteral("-window_title"),
                               app_suffix(title),
                               QStringLiteral("-x"),
                               QString::number(width),
                               QStringLiteral("-y"),
                               QString::number(width * 9 / 16),
                               path};
        QString error;
        if (ChildProcess *process = start_external_player(w.tools().ffplay, args, &w, &error))
            return process;
        w.log_page()->append_log(QStringLiteral("Gagal membuka ffplay: ") + error);
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::warning(&w, QStringLiteral("Preview"), QStringLiteral("Tidak bisa membuka file."));
    return nullptr;
}

} // namespace

void MainWindow::_stop_preview_player()
{
    QProcess *old = _preview_process;
    _preview_process = nullptr;
    if (!old)
        return;
    if (old->state() == QProcess::NotRunning) {
        old->deleteLater();
        return;
    }
    // Neither wait blocks the window: the kill comes from a timer, and the process object goes
    // once it has been reaped. If the window goes first, ChildProcess kills it on the way.
    connect(old, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), old, &QObject::deleteLater);
    old->terminate();
    QTimer::singleShot(PREVIEW_STOP_GRACE_MS, old, [old] {
        if (old->state() != QProcess::NotRunning)
            old->kill();
    });
}

void MainWindow::_preview(ListKind list, int row)
{
    switch (list) {
    case ListKind::Video: {
        row = _pick_row(row, _pages.video, _lists.video.size());
        if (row < 0)
            return;
        _stop_preview_player();
        _preview_process = _play_in_ffplay(*this, _lists.video.at(row).path, QStringLiteral("Preview Video"));
        return;
    }
    case ListKind::Audio: {
        row = _pick_row(row, audio_page(), _lists.audio.size());
        if (row < 0)
            return;
        _stop_preview_player();
        const AudioItem &item = _lists.audio.at(row);
        AudioPreviewDialog dlg(item.path, item.duration, this, QStringLiteral("Preview Audio"),
                               _existing_ffplay(*this));
        dlg.exec();
        return;
    }
    case ListKind::Loop: {
        row = _pick_row(row, loop_page(), _lists.loop.size());
        if (row < 0)
            return;
        const LoopMediaItem &item = _lists.loop.at(row);
        if (item.is_audio_only) {
            AudioPreviewDialog dlg(item.path, std::max(0.1, item.duration), this, QStringLiteral("Preview Audio"),
                                   _existing_ffplay(*this));
            dlg.exec();
            return;
        }
        _stop_preview_player();
        _preview_process = _play_in_ffplay(*this, item.path, QStringLiteral("Preview Video Loop"));
        return;
    }
    case ListKind::Backsound: {
        row = _pick_row(row, backsound_page(), _lists.backsound.size());
        if (row < 0)
            return;
        const BacksoundItem &item = _lists.backsound.at(row);
        const int volume = backsound_page()->volume_value();
        AudioPreviewDialog dlg(item.path, std::max(0.1, item.duration), this,
                               QStringLiteral("Preview Backsound \u2014 Volume %1%").arg(volume),
                               _existing_ffplay(*this), std::clamp(volume, 0, 100));
        dlg.exec();
        return;
    }
    }
}
