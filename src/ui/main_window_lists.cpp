// The window's item lists: adding files (chosen, then probed in the background), removing,
// clearing and reordering. The order rules themselves are the core's list operations; here
// they are applied to the window's lists and the pages are refilled.
#include "ui/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>

#include "core/batch_probe.h"
#include "core/ffprobe_utils.h"
#include "core/list_ops.h"
#include "ui/tabs_log.h"
#include "ui/tabs_audio.h"
#include "ui/tabs_backsound.h"
#include "ui/tabs_loop.h"
#include "ui/tabs_video.h"

namespace {

bool _is_video(const QString &tipe)
{
    return tipe == QLatin1String("video");
}

template <typename Item>
QList<QVariantList> _rows_of(const QList<Item> &items)
{
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i)
        rows << QVariantList{i + 1, items.at(i).name, format_seconds(items.at(i).duration), QString()};
    return rows;
}

// Applies one order operation to the list of `tipe` and refills its page; `op` returns the row
// to make current, or -1 when the list did not change.
template <typename Op>
void _apply_to_list(MainWindow &w, const QString &tipe, Op op)
{
    if (_is_video(tipe)) {
        const int current = op(w.video_items, w.tab_video->table->currentRow());
        if (current < 0)
            return;
        w._refresh_video_table();
        w.tab_video->table->setCurrentCell(current, 0);
    } else {
        const int current = op(w.audio_items, w.tab_audio->table->currentRow());
        if (current < 0)
            return;
        w._refresh_audio_table();
        w.tab_audio->table->setCurrentCell(current, 0);
    }
}

} // namespace

void MainWindow::_set_list_busy(bool busy, const QString &message)
{
    if (busy && !_list_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && _list_busy)
        QApplication::restoreOverrideCursor();
    _list_busy = busy;
    for (QPushButton *button : {tab_video->btn_add_video, tab_audio->btn_add_audio, tab_loop->btn_add_video})
        button->setEnabled(!busy);
    // The music switch greys out its page's buttons; leaving the busy state must not undo that.
    tab_backsound->btn_add->setEnabled(!busy && tab_backsound->chk_enabled->isChecked());
    if (!message.isEmpty())
        tab_log->append_log(message);
}

void MainWindow::_add_videos()
{
    const QStringList paths =
        choose_files(QStringLiteral("Pilih Video"), QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm)"));
    if (paths.isEmpty())
        return;
    const QString ffprobe = ffprobe_path;
    _set_list_busy(true, QStringLiteral("Membaca %1 video\u2026").arg(paths.size()));
    _probe_thread = run_in_background(
        this,
        [paths, ffprobe] {
            return probe_in_order<VideoItem>(paths,
                                             [&ffprobe](const QString &path) { return build_video_item(ffprobe, path); });
        },
        [this](const QList<VideoItem> &items) {
            _set_list_busy(false);
            video_items += items;
            _refresh_video_table();
            tab_log->append_log(QStringLiteral("Ditambah %1 video.").arg(items.size()));
        },
        [this](const QString &error) {
            _set_list_busy(false);
            QMessageBox::warning(this, QStringLiteral("Gagal baca video"), error);
        });
}

void MainWindow::_add_audios()
{
    const QStringList paths =
        choose_files(QStringLiteral("Pilih Audio"), QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac)"));
    if (paths.isEmpty())
        return;
    const QString ffprobe = ffprobe_path;
    _set_list_busy(true, QStringLiteral("Membaca %1 audio\u2026").arg(paths.size()));
    _probe_thread = run_in_background(
        this,
        [paths, ffprobe] {
            return probe_in_order<AudioItem>(paths,
                                             [&ffprobe](const QString &path) { return build_audio_item(ffprobe, path); });
        },
        [this](const QList<AudioItem> &items) {
            _set_list_busy(false);
            audio_items += items;
            _refresh_audio_table();
            tab_log->append_log(QStringLiteral("Ditambah %1 audio.").arg(items.size()));
        },
        [this](const QString &error) {
            _set_list_busy(false);
            QMessageBox::warning(this, QStringLiteral("Gagal baca audio"), error);
        });
}

void MainWindow::_add_backsounds()
{
    const QStringList paths = choose_files(QStringLiteral("Pilih File Backsound"),
                                           QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg)"));
    if (paths.isEmpty())
        return;
    const QString ffprobe = ffprobe_path;
    _set_list_busy(true, QStringLiteral("Membaca %1 backsound\u2026").arg(paths.size()));
    _probe_thread = run_in_background(
        this,
        [paths, ffprobe] {
            return probe_in_order<BacksoundItem>(paths, [&ffprobe](const QString &path) {
                const AudioItem probed = build_audio_item(ffprobe, path);
                return BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec};
            });
        },
        [this](const QList<BacksoundItem> &items) {
            _set_list_busy(false);
            backsound_items += items;
            _refresh_backsound_table();
        },
        [this](const QString &error) {
            _set_list_busy(false);
            QMessageBox::warning(this, QStringLiteral("Gagal baca backsound"), error);
        });
}

void MainWindow::_remove_selected_backsound()
{
    const int row = tab_backsound->table->currentRow();
    if (row < 0 || row >= backsound_items.size())
        return;
    backsound_items.removeAt(row);
    _refresh_backsound_table();
}

void MainWindow::_clear_backsounds()
{
    backsound_items.clear();
    _refresh_backsound_table();
}

void MainWindow::_refresh_backsound_table()
{
    tab_backsound->set_rows(_rows_of(backsound_items));
}

void MainWindow::_remove_selected_video()
{
    const int row = tab_video->table->currentRow();
    if (row < 0 || row >= video_items.size())
        return;
    video_items.removeAt(row);
    _refresh_video_table();
}

void MainWindow::_remove_selected_audio()
{
    const int row = tab_audio->table->currentRow();
    if (row < 0 || row >= audio_items.size())
        return;
    audio_items.removeAt(row);
    _refresh_audio_table();
}

void MainWindow::_clear_items(const QString &tipe)
{
    if (_is_video(tipe)) {
        video_items.clear();
        _refresh_video_table();
    } else {
        audio_items.clear();
        _refresh_audio_table();
    }
}

void MainWindow::_move_item(const QString &tipe, int step)
{
    _apply_to_list(*this, tipe, [step](auto &list, int row) { return move_item(list, row, step); });
}

void MainWindow::_move_item_to_boundary(const QString &tipe, const QString &boundary)
{
    _apply_to_list(*this, tipe, [&boundary](auto &list, int row) { return move_item_to_boundary(list, row, boundary); });
}

void MainWindow::_reorder_items_by_drag(const QString &tipe, int from_row, int to_row)
{
    _apply_to_list(*this, tipe, [from_row, to_row](auto &list, int) { return reorder_by_drag(list, from_row, to_row); });
}

void MainWindow::_shuffle_items(const QString &tipe)
{
    if (_is_video(tipe)) {
        shuffle_items(video_items, *QRandomGenerator::global());
        _refresh_video_table();
    } else {
        shuffle_items(audio_items, *QRandomGenerator::global());
        _refresh_audio_table();
    }
}

void MainWindow::_refresh_video_table()
{
    tab_video->set_rows(_rows_of(video_items));
}

void MainWindow::_refresh_audio_table()
{
    tab_audio->set_rows(_rows_of(audio_items));
}
