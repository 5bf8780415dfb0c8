// The window's item lists: adding files (chosen or dropped, then probed in the background),
// and the list pages' requests applied to the list models, which refill their pages.
#include "ui/window/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QThread>

#include <memory>

#include "core/media/batch_probe.h"
#include "core/jobs/export_output.h"
#include "core/base/file_filters.h"
#include "core/media/ffprobe_utils.h"
#include "core/plans/join_job.h"
#include "core/base/list_ops.h"
#include "core/media/item_list.h"
#include "ui/widgets/reading_banner.h"
#include "ui/pages/list_page.h"
#include "ui/pages/log_page.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/backsound_page.h"
#include "ui/pages/loop_page.h"
#include "ui/pages/video_page.h"

namespace {

// The record builders without their optional arguments, so they can be passed along.
VideoItem build_video_item_default(const QString &ffprobe, const QString &path)
{
    return build_video_item(ffprobe, path);
}

AudioItem build_audio_item_default(const QString &ffprobe, const QString &path)
{
    return build_audio_item(ffprobe, path);
}

// Each row holds a position counted from 1, the name, the formatted duration and an empty fourth
// cell. Three items give rows 1, 2 and 3; no items give no rows. The position comes from the
// index, so any change of order needs the rows built again.
template <typename Item>
QList<QVariantList> _rows_of(const QList<Item> &items)
{
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i)
        rows << QVariantList{i + 1, items.at(i).name, format_seconds(items.at(i).duration), QString()};
    return rows;
}

// These filters serve twice: the file chooser shows them, and _drop_filter hands them to the
// matching of dropped or opened files. An extension added here therefore changes both ways in.
const QString VIDEO_FILTER = QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm)");
// Every format a track may have: each is decoded on its own, so any mix joins.
const QString AUDIO_FILTER = QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)");
const QString BACKSOUND_FILTER = QStringLiteral("Audio (*.mp3 *.aac *.wav *.m4a *.flac *.ogg *.opus)");
// The loop filters also carry a second entry for every file, so a chosen file may be of the wrong
// kind; _add_loop_paths sorts those out after probing.
const QString LOOP_VIDEO_FILTER =
    QStringLiteral("Video (*.mp4 *.mkv *.mov *.avi *.webm *.m4v *.wmv *.mpeg *.mpg);;Semua (*.*)");
const QString LOOP_AUDIO_FILTER = QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus);;Semua (*.*)");

// The steps every add shares once the files are known (chosen or dropped): probe the batch in
// the background a few files at a time (busy meanwhile), append each part in the given order as
// soon as it is read, so the list grows while the rest is read, and show the progress in the
// list. `add` takes each part; `finish` runs once at the end (also after an error), for what is
// said about the batch as a whole. An error shows its box and stops the batch; the parts read
// before it stay listed.
template <typename Item, typename Probe>
void _probe_and_add(MainWindow &w, BackgroundHandle &slot, ListKind list, const QStringList &paths,
                    const QString &busy_noun, const QString &error_title, Probe probe,
                    std::function<void(const QList<Item> &)> add, std::function<void()> finish)
{
    // An empty choice, or one whose files were all refused beforehand, ends here before the window
    // turns busy; neither `add` nor `finish` runs then.
    if (paths.isEmpty())
        return;
    // Copied here so the background work reads nothing from the window.
    const QString ffprobe = w.tools().ffprobe;
    w._show_reading(list, 0, int(paths.size()), QStringLiteral("Membaca %1 %2\u2026").arg(paths.size()).arg(busy_noun));
    const int chunk = reading_chunk_size(QThread::idealThreadCount());
    // The batch is a chain: each call probes one part and its result handler calls the function
    // again for the next part. It sits behind a shared pointer because it must outlive this call,
    // which returns as soon as the first part is under way.
    auto next = std::make_shared<std::function<void(int)>>();
    // The function refers to itself only weakly: once the batch ends nothing holds it.
    std::weak_ptr<std::function<void(int)>> weak_next = next;
    *next = [&w, &slot, list, paths, ffprobe, probe, add, finish, error_title, chunk, weak_next](int from) {
        const QStringList part = paths.mid(from, chunk);
        // This strong reference travels with the result handler and is what keeps the chain alive
        // once the local `next` is gone. Without it the call for the next part would reach a
        // destroyed function. After the last part no new one is taken, so the function is freed.
        const auto keep_going = weak_next.lock();
        // The slot takes a new handle for each part. It is held by reference, as is the window, so
        // both must outlive the whole batch; callers pass a member of the window.
        slot = run_in_background(
            &w,
            [part, ffprobe, probe] {
                return probe_in_order<Item>(part, [&](const QString &path) { return probe(ffprobe, path); });
            },
            [&w, list, paths, add, finish, from, part, keep_going](const QList<Item> &items) {
                add(items);
                // The size of the part is used rather than `chunk`, as the last part may be
                // shorter. With 10 paths and a chunk of 4, `read` becomes 4, 8 and then 10, which
                // is not below 10 and ends the batch.
                const int read = from + int(part.size());
                if (read < paths.size()) {
                    // The total stays above zero between parts, so the window stays busy and no
                    // second batch can slip in. No message is passed, so the log gets its reading
                    // line once per batch.
                    w._show_reading(list, read, int(paths.size()));
                    (*keep_going)(read);
                    return;
                }
                // Busy ends before `finish`, which may open a message box: the wait cursor should
                // not stay on while the user has to answer it.
                w._show_reading(list, 0, 0);
                finish();
            },
            [&w, list, finish, error_title](const QString &error) {
                // Nothing calls the next part from here, which is what stops the batch. `finish`
                // comes before the error box, so files refused in earlier parts are reported
                // first.
                w._show_reading(list, 0, 0);
                finish();
                QMessageBox::warning(&w, error_title, error);
            });
    };
    (*next)(0);
}

void _add_video_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    // Both callbacks run after this function has returned, so what they collect across the parts
    // is held in shared pointers instead of locals.
    auto refused_items = std::make_shared<QList<VideoItem>>();
    auto added = std::make_shared<int>(0);
    _probe_and_add<VideoItem>(
        w, slot, ListKind::Video, paths, QStringLiteral("video"), QStringLiteral("Gagal baca video"), &build_video_item_default,
        [&w, refused_items, added](const QList<VideoItem> &probed) {
            QString refused;
            const QList<VideoItem> items = usable_video_sources(probed, &refused);
            // The filter returns only what is usable, not which items it dropped. When the counts
            // differ, say 3 kept of 4 probed, each item is tested again alone to find the dropped
            // ones. The text it writes meanwhile is ignored; the final one is made at the end.
            if (items.size() != probed.size())
                for (const VideoItem &item : probed)
                    if (usable_video_sources({item}, &refused).isEmpty())
                        refused_items->append(item);
            *added += int(items.size());
            if (!items.isEmpty())
                w.lists().video.append(items);
        },
        [&w, refused_items, added] {
            w.log_page()->append_log(QStringLiteral("Ditambah %1 video.").arg(*added));
            // Told once for the whole batch, with the names, rather than at Export.
            QString refused;
            // Called only for the message it writes, over the refused items of all parts together;
            // the returned list is of no use here. An empty message means nothing was refused.
            usable_video_sources(*refused_items, &refused);
            if (!refused.isEmpty()) {
                w.log_page()->append_log(refused);
                QMessageBox::warning(&w, QStringLiteral("File dilewati"), refused);
            }
        });
}

// Each title heads three kinds of box: files refused before probing, a failed probe, and files
// found to have no sound.
const QString AUDIO_ERROR_TITLE = QStringLiteral("Gagal baca audio");
const QString BACKSOUND_ERROR_TITLE = QStringLiteral("Gagal baca backsound");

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
        if (const auto problem = join_track_file_problem(path, role))
            problems << *problem;
        else
            usable << path;
    }
    // One box names all refused files. It is modal and this function is evaluated as an argument
    // of _probe_and_add, so the user closes it before any reading starts.
    _warn_refused(w, title, problems);
    return usable;
}

// Probed files without sound are refused by name too (collected in `problems`, told at the end).
template <typename Item>
QList<Item> _items_with_sound(const QList<Item> &items, JoinTrackRole role, QStringList *problems)
{
    QList<Item> kept;
    for (const Item &item : items) {
        if (const auto problem = join_track_sound_problem(item.path, item.audio_codec, role))
            *problems << *problem;
        else
            kept << item;
    }
    return kept;
}

// Tracks are refused at two points: by path before the probe, with a box at once, and for missing
// sound after it, gathered over all parts and told once by the last callback. The log line counts
// only the tracks that reached the list.
void _add_audio_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    auto problems = std::make_shared<QStringList>();
    auto added = std::make_shared<int>(0);
    _probe_and_add<AudioItem>(
        w, slot, ListKind::Audio, _usable_track_paths(w, paths, JoinTrackRole::Replacement, AUDIO_ERROR_TITLE),
        QStringLiteral("audio"), AUDIO_ERROR_TITLE, &build_audio_item_default,
        [&w, problems, added](const QList<AudioItem> &probed) {
            const QList<AudioItem> items = _items_with_sound(probed, JoinTrackRole::Replacement, problems.get());
            *added += int(items.size());
            if (!items.isEmpty())
                w.lists().audio.append(items);
        },
        [&w, problems, added] {
            if (*added > 0)
                w.log_page()->append_log(QStringLiteral("Ditambah %1 audio.").arg(*added));
            _warn_refused(w, AUDIO_ERROR_TITLE, *problems);
        });
}

void _add_backsound_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths)
{
    auto problems = std::make_shared<QStringList>();
    _probe_and_add<BacksoundItem>(
        w, slot, ListKind::Backsound, _usable_track_paths(w, paths, JoinTrackRole::Music, BACKSOUND_ERROR_TITLE),
        QStringLiteral("backsound"), BACKSOUND_ERROR_TITLE,
        [](const QString &ffprobe, const QString &path) {
            // A music track is probed like any audio file and then copied into its own record. The
            // four values are positional, so their order has to follow that of BacksoundItem.
            const AudioItem probed = build_audio_item(ffprobe, path);
            return BacksoundItem{probed.path, probed.name, probed.duration, probed.audio_codec};
        },
        [&w, problems](const QList<BacksoundItem> &probed) {
            const QList<BacksoundItem> items = _items_with_sound(probed, JoinTrackRole::Music, problems.get());
            if (!items.isEmpty())
                w.lists().backsound.append(items);
        },
        [&w, problems] { _warn_refused(w, BACKSOUND_ERROR_TITLE, *problems); });
}

// `video_mode` is the mode when the files were chosen: it decides even if the user switches
// while they are probed.
void _add_loop_paths(MainWindow &w, BackgroundHandle &slot, const QStringList &paths, bool video_mode)
{
    auto skipped = std::make_shared<int>(0);
    _probe_and_add<LoopMediaItem>(
        w, slot, ListKind::Loop, paths, QStringLiteral("file loop"), QStringLiteral("Gagal baca file loop"),
        [](const QString &ffprobe, const QString &path) { return build_loop_media_item(ffprobe, path); },
        [&w, video_mode, skipped](const QList<LoopMediaItem> &items) {
            // The list is copied when a part arrives, not when the batch starts, so it includes
            // the parts added before. Setting it whole makes one change per part, even when every
            // item of the part was skipped.
            QList<LoopMediaItem> list = w.lists().loop.items();
            for (const LoopMediaItem &item : items) {
                // Equal flags mean the wrong kind: an audio-only file in video mode (true, true)
                // or a file with video in audio mode (false, false).
                if (item.is_audio_only == video_mode)
                    ++*skipped;
                else
                    list.append(item);
            }
            w.lists().loop.set(list);
        },
        [&w, video_mode, skipped] {
            // The count runs over all parts: 2 skipped in the first and 1 in the second give a
            // single box saying 3.
            if (*skipped > 0)
                QMessageBox::warning(&w, QStringLiteral("File dilewati"),
                                     QStringLiteral("%1 file tidak sesuai mode Loop saat ini (%2) dan tidak ditambahkan.")
                                         .arg(*skipped)
                                         .arg(video_mode ? QStringLiteral("hanya video") : QStringLiteral("hanya audio")));
        });
}

bool _loop_video_mode(const MainWindow &w)
{
    return w.current_loop_mode() == LoopMode::Video;
}

} // namespace

// The result is null while a page has not been built, so callers test it before use.
ListPage *MainWindow::_list_page(ListKind list) const
{
    switch (list) {
    case ListKind::Video: return _pages.video;
    case ListKind::Audio: return _pages.audio;
    case ListKind::Backsound: return _pages.backsound;
    case ListKind::Loop: return _pages.loop;
    }
    return nullptr;
}

void MainWindow::_show_reading(ListKind list, int done, int total, const QString &message)
{
    // A total of zero means that reading has ended. The old state is asked before the fields below
    // change, so only a switch between idle and busy touches the cursor. Totals of 10, 10 and 0
    // set it, leave it and restore it. Override cursors stack in Qt, so each one set needs exactly
    // one restore.
    const bool busy = total > 0;
    if (busy && !list_busy())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && list_busy())
        QApplication::restoreOverrideCursor();
    _reading.done = done;
    _reading.total = total;
    // Pages not built yet take the state when they are built.
    for (const ListKind kind : {ListKind::Video, ListKind::Audio, ListKind::Loop, ListKind::Backsound})
        if (ListPage *page = _list_page(kind))
            page->set_busy(busy);
    if (!message.isEmpty())
        _pages.log->append_log(message);
    // All the built pages are made busy, but only the list being read shows the progress.
    if (ListPage *page = _list_page(list))
        ReadingBanner::of(page->list_view())->show_progress(done, total);
}

// All four kinds use the same probe handle, which works because one batch runs at a time.
void MainWindow::_add_from_chooser(ListKind list)
{
    switch (list) {
    case ListKind::Video:
        _add_video_paths(*this, _reading.probe, choose_files(QStringLiteral("Pilih Video"), VIDEO_FILTER));
        break;
    case ListKind::Audio:
        _add_audio_paths(*this, _reading.probe, choose_files(QStringLiteral("Pilih Audio"), AUDIO_FILTER));
        break;
    case ListKind::Backsound:
        _add_backsound_paths(*this, _reading.probe,
                             choose_files(QStringLiteral("Pilih File Backsound"), BACKSOUND_FILTER));
        break;
    case ListKind::Loop: {
        // Read once before the chooser opens, so the filter offered and the later check of the
        // files follow the same mode.
        const bool video_mode = _loop_video_mode(*this);
        const QStringList paths =
            video_mode ? choose_files(QStringLiteral("Pilih Video (Loop Video)"), LOOP_VIDEO_FILTER)
                       : choose_files(QStringLiteral("Pilih Audio (Loop Audio)"), LOOP_AUDIO_FILTER);
        _add_loop_paths(*this, _reading.probe, paths, video_mode);
        break;
    }
    }
}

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
    if (list_busy())
        return false;
    // A backsound page that is not built yet does not refuse; only one that exists and is switched
    // off does.
    if (list == ListKind::Backsound && _pages.backsound && !_pages.backsound->is_enabled())
        return false;
    // One matching file is enough to accept the drop; the rest are filtered out when the files are
    // added.
    return !local_files_matching(urls, _drop_filter(list)).isEmpty();
}

void MainWindow::_add_dropped_files(ListKind list, const QList<QUrl> &urls)
{
    // Asked again here, since a batch may have started or the page may have been switched off
    // since an earlier check.
    if (!_accepts_dropped_files(list, urls))
        return;
    const QStringList paths = local_files_matching(urls, _drop_filter(list));
    if (list == ListKind::Video)
        _add_video_paths(*this, _reading.probe, paths);
    else if (list == ListKind::Audio)
        _add_audio_paths(*this, _reading.probe, paths);
    else if (list == ListKind::Backsound)
        _add_backsound_paths(*this, _reading.probe, paths);
    else
        _add_loop_paths(*this, _reading.probe, paths, _loop_video_mode(*this));
}

// Opened files go the way of a drop, as a single kind: if any is a video, only the videos are
// added, and audio is tried only otherwise. Two mp4 files and one mp3 add two videos. While a list
// is being read, neither branch runs and the files are not added.
void MainWindow::open_files(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // One list at a time: a list being read refuses another batch until it is done.
    if (_accepts_dropped_files(ListKind::Video, urls)) {
        tabs->setCurrentIndex(0);
        vandrel_tabs->setCurrentIndex(0);
        _add_dropped_files(ListKind::Video, urls);
    } else if (_accepts_dropped_files(ListKind::Audio, urls)) {
        tabs->setCurrentIndex(0);
        vandrel_tabs->setCurrentIndex(1);
        _add_dropped_files(ListKind::Audio, urls);
    }
}

// Refills a page from its list, then selects a row. A page not built yet is skipped;
// _wire_list_page calls this again once it exists.
void MainWindow::_show_list(ListKind list, int current)
{
    switch (list) {
    case ListKind::Video:
        if (_pages.video)
            _pages.video->set_rows(_rows_of(_lists.video.items()));
        break;
    case ListKind::Audio:
        if (_pages.audio)
            _pages.audio->set_rows(_rows_of(_lists.audio.items()));
        break;
    case ListKind::Backsound:
        if (_pages.backsound)
            _pages.backsound->set_rows(_rows_of(_lists.backsound.items()));
        break;
    case ListKind::Loop:
        if (_pages.loop)
            _pages.loop->set_items(_lists.loop.items());
        break;
    }
    // Selected after the refill, so the index refers to the new rows.
    if (ListPage *page = _list_page(list))
        page->set_current_row(current);
}

// A list page's requests change its list; the list's change refills the page.
void MainWindow::_wire_list_page(ListKind list, ListPage *page)
{
    // The lists hold different item types, so each change is a generic lambda that `visit` applies
    // to the right one. `on_list` is copied into the connections because they outlive this
    // function.
    const auto on_list = [this, list](auto change) { _lists.visit(list, change); };
    connect(page, &ListPage::add_clicked, this, [this, list] { _add_from_chooser(list); });
    connect(page, &ListPage::remove_clicked, this, [on_list](int row) { on_list([row](auto &l) { l.remove(row); }); });
    connect(page, &ListPage::clear_clicked, this, [on_list] { on_list([](auto &l) { l.clear(); }); });
    connect(page, &ListPage::shuffle_clicked, this,
            [on_list] { on_list([](auto &l) { l.shuffle(*QRandomGenerator::global()); }); });
    connect(page, &ListPage::move_clicked, this,
            [on_list](int row, int step) { on_list([=](auto &l) { l.move(row, step); }); });
    connect(page, &ListPage::move_to_end_clicked, this,
            [on_list](int row, ListEnd end) { on_list([=](auto &l) { l.move_to_end(row, end); }); });
    connect(page, &ListPage::row_dragged, this,
            [on_list](int from_row, int to_row) { on_list([=](auto &l) { l.reorder(from_row, to_row); }); });
    connect(page, &ListPage::preview_clicked, this, [this, list](int row) { _preview(list, row); });
    _accept_dropped_files(page, list);
    // A page built late catches up here: it takes the busy state of a batch already running and
    // the items its list already holds, with no row selected.
    page->set_busy(list_busy());
    _show_list(list, -1);
}

void MainWindow::_on_loop_mode_clicked()
{
    const LoopMode mode = loop_page()->current_loop_mode();
    // The page already shows the new mode at this point; the committed one is the last mode that
    // was accepted. Clicking the current mode again changes nothing.
    if (mode == _loop_mode_committed)
        return;
    if (!_lists.loop.isEmpty()) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Ubah mode Loop"),
            QStringLiteral("Mengganti antara Loop Video dan Loop Audio akan menghapus semua file di daftar.\n\nLanjut?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer but Yes, closing the box included, puts the page back to the committed mode
        // and leaves the list as it was.
        if (answer != QMessageBox::Yes) {
            loop_page()->set_loop_mode(_loop_mode_committed);
            return;
        }
        _lists.loop.clear();
    }
    // Committed only once the list is empty, either from the start or just cleared, so files of
    // the old kind are not carried into the new mode.
    _loop_mode_committed = mode;
}
