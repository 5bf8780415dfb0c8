// The window's item lists: adding files (chosen, then probed in the background), removing,
// clearing and reordering. The order rules themselves are the core's list operations; here
// they are applied to the window's lists and the pages are refilled.
#include "ui/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>

#include "core/batch_probe.h"
#include "core/export_output.h"
#include "core/file_filters.h"
#include "core/ffprobe_utils.h"
#include "core/join_job.h"
#include "core/list_ops.h"
#include "ui/tabs_log.h"
#include "ui/tabs_audio.h"
#include "ui/tabs_backsound.h"
#include "ui/tabs_loop.h"
#include "ui/tabs_video.h"

namespace {

// Order operations, clearing and shuffling branch on this test first and then on Audio; kinds that
// match neither fall through without effect.
bool _is_video(ListKind tipe)
{
    return tipe == ListKind::Video;
}

// The record builders without their optional arguments, so they can be passed along.
VideoItem build_video_item_default(const QString &ffprobe, const QString &path)
{
    return build_video_item(ffprobe, path);
}

// Wraps the call because a function pointer carries no default arguments: _probe_and_add calls its
// probe with exactly two, the ffprobe path and the file.
AudioItem build_audio_item_default(const QString &ffprobe, const QString &path)
{
    return build_audio_item(ffprobe, path);
}

// Works for any item type with a name and a duration, so the video, audio and music tables share
// one row layout.
template <typename Item>
QList<QVariantList> _rows_of(const QList<Item> &items)
{
    QList<QVariantList> rows;
    rows.reserve(items.size());
    // Positions shown to the user start at 1, so index 0 becomes row "1". The empty fourth value
    // only keeps the place of the action column.
    for (int i = 0; i < items.size(); ++i)
        rows << QVariantList{i + 1, items.at(i).name, format_seconds(items.at(i).duration), QString()};
    return rows;
}

// Applies one order operation to the list of `tipe` and refills its page; `op` returns the row
// to make current, or -1 when the list did not change.
template <typename Op>
void _apply_to_list(MainWindow &w, ListKind tipe, Op op)
{
    // The row passed to `op` is -1 when no cell is current, so each operation has to cope with
    // that value.
    if (_is_video(tipe)) {
        // The operation works on a copy, so an early return leaves the window's list and its table
        // as they were.
        QList<VideoItem> items = w.video_list();
        const int current = op(items, w.video_page()->table->currentRow());
        if (current < 0)
            return;
        // Storing the list refills the table, so the current row is set afterwards; the other way
        // round the refill could drop it. Keeping the moved item current lets the user press the
        // same move button repeatedly.
        w.set_video_list(items);
        w.video_page()->table->setCurrentCell(current, 0);
    } else if (tipe == ListKind::Audio) {
        QList<AudioItem> items = w.audio_list();
        const int current = op(items, w.audio_page()->table->currentRow());
        if (current < 0)
            return;
        w.set_audio_list(items);
        w.audio_page()->table->setCurrentCell(current, 0);
    }
}

} // namespace

// Every background add calls this with true before its probe starts and with false from whichever
// callback ends it. An empty message changes the state without writing to the log.
void MainWindow::_set_list_busy(bool busy, const QString &message)
{
    // Qt stacks override cursors, so each push needs exactly one pop. Comparing with the old state
    // keeps the pair balanced: calling this twice with true pushes one cursor, and a false while
    // idle pops none.
    if (busy && !_list_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && _list_busy)
        QApplication::restoreOverrideCursor();
    // Drops are refused by this flag, while the add buttons are stopped by being disabled below.
    _list_busy = busy;
    // Pages not built yet take the state when they are built.
    for (QPushButton *button : {tab_video->btn_add_video, tab_audio ? tab_audio->btn_add_audio : nullptr,
                                tab_loop ? tab_loop->btn_add_video : nullptr})
        if (button)
            button->setEnabled(!busy);
    // The music switch greys out its page's buttons; leaving the busy state must not undo that.
    if (tab_backsound)
        tab_backsound->btn_add->setEnabled(!busy && tab_backsound->chk_enabled->isChecked());
    if (!message.isEmpty())
        tab_log->append_log(message);
}

namespace {

// These filters serve both the file chooser and, through _drop_filter, dropped files, so a format
// added here is offered in both ways.
const QString VIDEO_FILTER = QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm)");
// Every format a track may have: each is decoded on its own, so any mix joins.
const QString AUDIO_FILTER = QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)");
const QString BACKSOUND_FILTER = QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)");
// Wider than the join page's filter, and the chooser can show all files. The extension therefore
// proves nothing about the content, and _add_loop_paths sorts the files by what the probe found.
const QString LOOP_VIDEO_FILTER =
    QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.wmv *.mpeg *.mpg);;Semua (*.*)");
const QString LOOP_AUDIO_FILTER = QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus);;Semua (*.*)");

// The steps every add shares once the files are known (chosen or dropped): probe the batch in
// the background (busy meanwhile), append in the given order and refresh, or show the error and
// drop the whole batch.
template <typename Item, typename Probe, typename Done>
void _probe_and_add(MainWindow &w, BackgroundHandle &slot, const QStringList &paths, const QString &busy_noun, const QString &error_title,
                    Probe probe, Done done)
{
    // Reached with no paths when nothing was chosen or when _usable_track_paths refused every
    // file. Returning before the busy state is set matters, since no callback would come to clear
    // it.
    if (paths.isEmpty())
        return;
    // Read here and captured by value, so the background work uses its own copies of the tool path
    // and the file list and does not touch the window.
    const QString ffprobe = w.ffprobe_tool();
    w._set_list_busy(true, QStringLiteral("Membaca %1 %2\u2026").arg(paths.size()).arg(busy_noun));
    // The adds all pass the window's one probe handle as `slot`, which fits the rule that one
    // batch is read at a time.
    slot = run_in_background(
        &w,
        [paths, ffprobe, probe] {
            return probe_in_order<Item>(paths, [&](const QString &path) { return probe(ffprobe, path); });
        },
        [&w, done](const QList<Item> &items) {
            // Busy ends before `done` runs, because `done` may open a message box and the wait
            // cursor would otherwise stay over it.
            w._set_list_busy(false);
            done(items);
        },
        [&w, error_title](const QString &error) {
            // No list is touched on this path: one failing probe means that none of the batch is
            // added.
            w._set_list_busy(false);
            QMessageBox::warning(&w, error_title, error);
        });
}

// Videos are judged after the probe, unlike tracks, which are also checked by path beforehand.
void _add_video_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    _probe_and_add<VideoItem>(w, slot, paths, QStringLiteral("video"), QStringLiteral("Gagal baca video"),
                              &build_video_item_default, [&w](const QList<VideoItem> &probed) {
                                  QString refused;
                                  // Splits the probed batch: the usable items come back and the
                                  // reasons for the others land in `refused`, which stays empty
                                  // when nothing was refused.
                                  const QList<VideoItem> items = usable_video_sources(probed, &refused);
                                  // The list is read now, not when the files were chosen, so
                                  // removals or moves made during the probe are kept. With 5 files
                                  // probed and 2 refused, 3 are appended and the log says 3.
                                  w.set_video_list(w.video_list() + items);
                                  w.log_page()->append_log(QStringLiteral("Ditambah %1 video.").arg(items.size()));
                                  // Told now, with the names, rather than at Export.
                                  if (!refused.isEmpty()) {
                                      w.log_page()->append_log(refused);
                                      QMessageBox::warning(&w, QStringLiteral("File dilewati"), refused);
                                  }
                              });
}

// One title covers all three points where an audio add can complain: the check by path, a failed
// probe and a file without sound.
const QString AUDIO_ERROR_TITLE = QStringLiteral("Gagal baca audio");
const QString BACKSOUND_ERROR_TITLE = QStringLiteral("Gagal baca backsound");

// Gathers the refusals of a batch in one box, one per line, so ten bad files do not mean ten
// dialogs.
void _warn_refused(MainWindow &w, const QString &title, const QStringList &problems)
{
    if (!problems.isEmpty())
        QMessageBox::warning(&w, title, problems.join(QLatin1Char('\n')));
}

// A file that could never play as a track is refused when it is added, by name, before
// anything probes it (a pipe would keep ffprobe waiting); the others are added.
QStringList _usable_track_paths(MainWindow &w, const QStringList &paths, JoinTrackRole role, const QString &title)
{
    QStringList usable;
    QStringList problems;
    for (const QString &path : paths) {
        // The check returns an optional text: a value is the reason for refusal, no value means
        // the file passes. Accepted paths keep their given order, which becomes the list order.
        if (const auto problem = join_track_file_problem(path, role))
            problems << *problem;
        else
            usable << path;
    }
    // The box is modal, so the probe of the remaining files starts after the user has closed it.
    _warn_refused(w, title, problems);
    return usable;
}

// Probed files without sound are refused by name too.
template <typename Item>
QList<Item> _items_with_sound(MainWindow &w, const QList<Item> &items, JoinTrackRole role, const QString &title)
{
    // Needs items with a path and an audio codec, which is why music items carry the codec along.
    QList<Item> kept;
    QStringList problems;
    for (const Item &item : items) {
        if (const auto problem = join_track_sound_problem(item.path, item.audio_codec, role))
            problems << *problem;
        else
            kept << item;
    }
    _warn_refused(w, title, problems);
    return kept;
}

void _add_audio_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    // The path check is an argument, so it finishes before _probe_and_add starts and its warning
    // appears without the wait cursor.
    _probe_and_add<AudioItem>(w, slot, _usable_track_paths(w, paths, JoinTrackRole::Replacement, AUDIO_ERROR_TITLE),
                              QStringLiteral("audio"), AUDIO_ERROR_TITLE, &build_audio_item_default,
                              [&w](const QList<AudioItem> &probed) {
                                  const QList<AudioItem> items =
                                      _items_with_sound(w, probed, JoinTrackRole::Replacement, AUDIO_ERROR_TITLE);
                                  // When every file turned out silent, the warning has already
                                  // said so; the table is not refilled and no "0 added" line is
                                  // logged.
                                  if (items.isEmpty())
                                      return;
                                  w.set_audio_list(w.audio_list() + items);
                                  w.log_page()->append_log(QStringLiteral("Ditambah %1 audio.").arg(items.size()));
                              });
}

void _add_backsound_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    // Same two checks as for replacement audio, but with the Music role, so the rules and texts
    // can differ between the two uses.
    _probe_and_add<BacksoundItem>(w, slot, _usable_track_paths(w, paths, JoinTrackRole::Music, BACKSOUND_ERROR_TITLE), QStringLiteral("backsound"),
        BACKSOUND_ERROR_TITLE,
        [](const QString &ffprobe, const QString &path) {
            const AudioItem probed = build_audio_item(ffprobe, path);
            // Filled by position, so these four values must stay in the order in which
            // BacksoundItem declares its fields.
            return BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec};
        },
        [&w](const QList<BacksoundItem> &probed) {
            const QList<BacksoundItem> items = _items_with_sound(w, probed, JoinTrackRole::Music, BACKSOUND_ERROR_TITLE);
            if (items.isEmpty())
                return;
            w.set_backsound_list(w.backsound_list() + items);
        });
}

// `video_mode` is the mode when the files were chosen: it decides even if the user switches
// while they are probed.
void _add_loop_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths, bool video_mode)
{
    _probe_and_add<LoopMediaItem>(w, slot, paths, QStringLiteral("file loop"), QStringLiteral("Gagal baca file loop"),
        [](const QString &ffprobe, const QString &path) { return build_loop_media_item(ffprobe, path); },
        [&w, video_mode](const QList<LoopMediaItem> &items) {
            int skipped = 0;
            // Starts from the list as it is when the probe ends; accepted items go after what is
            // there.
            QList<LoopMediaItem> list = w.loop_list();
            for (const LoopMediaItem &item : items) {
                // Equal flags mean a mismatch: an audio-only file in video mode (true, true) or a
                // file with video in audio mode (false, false). The two unequal pairs are the
                // files that fit.
                if (item.is_audio_only == video_mode)
                    ++skipped;
                else
                    list.append(item);
            }
            w.set_loop_list(list);
            // Reports a count instead of names. With 4 files and 1 of the wrong kind, 3 are added
            // and the message says 1.
            if (skipped > 0)
                QMessageBox::warning(&w, QStringLiteral("File dilewati"),
                                     QStringLiteral("%1 file tidak sesuai mode Loop saat ini (%2) dan tidak ditambahkan.")
                                         .arg(skipped)
                                         .arg(video_mode ? QStringLiteral("hanya video") : QStringLiteral("hanya audio")));
        });
}

bool _loop_video_mode(const MainWindow &w)
{
    return w.current_loop_mode() == LoopMode::Video;
}

} // namespace

void MainWindow::_add_videos()
{
    _add_video_paths(*this, _probe_thread, choose_files(QStringLiteral("Pilih Video"), VIDEO_FILTER));
}

void MainWindow::_add_audios()
{
    _add_audio_paths(*this, _probe_thread, choose_files(QStringLiteral("Pilih Audio"), AUDIO_FILTER));
}

void MainWindow::_add_backsounds()
{
    _add_backsound_paths(*this, _probe_thread, choose_files(QStringLiteral("Pilih File Backsound"), BACKSOUND_FILTER));
}

void MainWindow::_add_loop_media()
{
    // Read once, before the chooser opens, so the filter offered and the later check of the probed
    // files follow the same mode.
    const bool video_mode = _loop_video_mode(*this);
    const QStringList paths =
        video_mode ? choose_files(QStringLiteral("Pilih Video (Loop Video)"), LOOP_VIDEO_FILTER)
                   : choose_files(QStringLiteral("Pilih Audio (Loop Audio)"), LOOP_AUDIO_FILTER);
    _add_loop_paths(*this, _probe_thread, paths, video_mode);
}

// The last return serves the loop list, whose filter depends on the mode at the time of the call.
QString MainWindow::_drop_filter(ListKind list) const
{
    if (list == ListKind::Video)
        return VIDEO_FILTER;
    if (list == ListKind::Audio)
        return AUDIO_FILTER;
    if (list == ListKind::Backsound)
        return BACKSOUND_FILTER;
    return _loop_video_mode(*this) ? LOOP_VIDEO_FILTER : LOOP_AUDIO_FILTER;
}

bool MainWindow::_accepts_dropped_files(ListKind list, const QList<QUrl> &urls) const
{
    // The drop is another way to press the page's add button: refused while that is disabled.
    if (_list_busy)
        return false;
    // A page that is not built yet has no switch to consult, so it does not block the drop.
    if (list == ListKind::Backsound && tab_backsound && !tab_backsound->chk_enabled->isChecked())
        return false;
    // One matching file is enough. Of a drop with 2 matching files among 5, _add_dropped_files
    // later takes the 2 and ignores the rest.
    return !local_files_matching(urls, _drop_filter(list)).isEmpty();
}

void MainWindow::_add_dropped_files(ListKind list, const QList<QUrl> &urls)
{
    // Asked here as well, so the method refuses by itself whatever its caller has checked.
    if (!_accepts_dropped_files(list, urls))
        return;
    const QStringList paths = local_files_matching(urls, _drop_filter(list));
    if (list == ListKind::Video)
        _add_video_paths(*this, _probe_thread, paths);
    else if (list == ListKind::Audio)
        _add_audio_paths(*this, _probe_thread, paths);
    else if (list == ListKind::Backsound)
        _add_backsound_paths(*this, _probe_thread, paths);
    else
        _add_loop_paths(*this, _probe_thread, paths, _loop_video_mode(*this));
}

// Turns plain paths into the same route as a drop. The video list is tried first: given "a.mp4"
// and "b.mp3", the video page opens and takes only the first. While a batch is being read both
// tests fail and nothing happens.
void MainWindow::open_files(const QStringList &paths)
{
    QList<QUrl> urls;
    // Relative paths are resolved against the current directory first, since a file URL needs an
    // absolute path.
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // One list at a time: a list being read refuses another batch until it is done.
    if (_accepts_dropped_files(ListKind::Video, urls)) {
        // The page is shown before the add begins, so the user sees the list that is about to
        // grow.
        tabs->setCurrentIndex(0);
        vandrel_tabs->setCurrentIndex(0);
        _add_dropped_files(ListKind::Video, urls);
    } else if (_accepts_dropped_files(ListKind::Audio, urls)) {
        tabs->setCurrentIndex(0);
        vandrel_tabs->setCurrentIndex(1);
        _add_dropped_files(ListKind::Audio, urls);
    }
}

void MainWindow::_remove_selected_backsound()
{
    // The row doubles as the list index because tables are filled in list order. It is -1 without
    // a current cell, and the upper bound guards against a table and list that disagree.
    const int row = backsound_page()->table->currentRow();
    if (row < 0 || row >= backsound_items.size())
        return;
    backsound_items.removeAt(row);
    // Refilling from the list, instead of deleting one table row, also renumbers the rows below
    // the removed one.
    _refresh_backsound_table();
}

void MainWindow::_clear_backsounds()
{
    backsound_items.clear();
    _refresh_backsound_table();
}

void MainWindow::_refresh_backsound_table()
{
    // The window owns the list, so it can change while the page does not exist; there is then no
    // table to fill.
    if (!tab_backsound)
        return;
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
    const int row = audio_page()->table->currentRow();
    if (row < 0 || row >= audio_items.size())
        return;
    audio_items.removeAt(row);
    _refresh_audio_table();
}

// Covers the two join lists; music and loop files have clear methods of their own.
void MainWindow::_clear_items(ListKind tipe)
{
    if (_is_video(tipe)) {
        video_items.clear();
        _refresh_video_table();
    } else if (tipe == ListKind::Audio) {
        audio_items.clear();
        _refresh_audio_table();
    }
}

void MainWindow::_move_item(ListKind tipe, int step)
{
    // The operation is a generic lambda because _apply_to_list instantiates it for both the video
    // and the audio list type.
    _apply_to_list(*this, tipe, [step](auto &list, int row) { return move_item(list, row, step); });
}

void MainWindow::_move_item_to_boundary(ListKind tipe, ListEnd boundary)
{
    _apply_to_list(*this, tipe, [boundary](auto &list, int row) { return move_item_to_boundary(list, row, boundary); });
}

void MainWindow::_reorder_items_by_drag(ListKind tipe, int from_row, int to_row)
{
    // The drag supplies both rows, so the current row is ignored.
    _apply_to_list(*this, tipe, [from_row, to_row](auto &list, int) { return reorder_by_drag(list, from_row, to_row); });
}

void MainWindow::_shuffle_items(ListKind tipe)
{
    if (_is_video(tipe)) {
        // Qt seeds the global generator itself, so the order is not repeatable. The lists are
        // shuffled in place and, unlike after a move, no row is made current.
        shuffle_items(video_items, *QRandomGenerator::global());
        _refresh_video_table();
    } else if (tipe == ListKind::Audio) {
        shuffle_items(audio_items, *QRandomGenerator::global());
        _refresh_audio_table();
    }
}

// Replaces the whole list and refills the page in one step, so the two cannot drift apart. Adding
// and reordering both end here.
void MainWindow::set_video_list(const QList<VideoItem> &items)
{
    video_items = items;
    _refresh_video_table();
}

void MainWindow::set_audio_list(const QList<AudioItem> &items)
{
    audio_items = items;
    _refresh_audio_table();
}

void MainWindow::set_backsound_list(const QList<BacksoundItem> &items)
{
    backsound_items = items;
    _refresh_backsound_table();
}

void MainWindow::set_loop_list(const QList<LoopMediaItem> &items)
{
    loop_items = items;
    _refresh_loop_list();
}

void MainWindow::_refresh_video_table()
{
    // Has no test for a missing page, unlike the other refreshes: the video page must exist before
    // this is called.
    tab_video->set_rows(_rows_of(video_items));
}

void MainWindow::_refresh_audio_table()
{
    if (!tab_audio)
        return;
    tab_audio->set_rows(_rows_of(audio_items));
}

void MainWindow::_remove_loop_media()
{
    const int row = loop_page()->table->currentRow();
    if (row < 0 || row >= loop_items.size())
        return;
    loop_items.removeAt(row);
    _refresh_loop_list();
}

void MainWindow::_clear_loop_media()
{
    loop_items.clear();
    _refresh_loop_list();
}

void MainWindow::_refresh_loop_list()
{
    if (!tab_loop)
        return;
    // The page gets the items themselves, not ready rows, plus a callback that leads a preview
    // request back to the window with its row.
    tab_loop->set_items(loop_items, [this](int row) { _preview_loop_selected(row); });
}

// The page already shows the new mode when this runs, while _loop_mode_committed still holds the
// last accepted one; comparing them tells a real switch from a click on the current mode.
void MainWindow::_on_loop_mode_button_clicked(QAbstractButton *)
{
    const LoopMode mode = loop_page()->current_loop_mode();
    if (mode == _loop_mode_committed)
        return;
    // An empty list has nothing to lose, so the mode changes without a question.
    if (!loop_items.isEmpty()) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Ubah mode Loop"),
            QStringLiteral("Mengganti antara Loop Video dan Loop Audio akan menghapus semua file di daftar.\n\nLanjut?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            // Puts the buttons back, or the page would show a mode that the list and the window do
            // not follow. Closing the box counts as No.
            loop_page()->set_loop_mode(_loop_mode_committed);
            return;
        }
        // The list holds files for one mode, so its content cannot be carried over to the other.
        loop_items.clear();
        _refresh_loop_list();
    }
    _loop_mode_committed = mode;
}
