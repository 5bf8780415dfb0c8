/*
 * Answers Qt's translation lookups for its own widgets from a fixed English-to-Indonesian table.
 * Once installed, the translator is asked by QCoreApplication::translate(); it filters by context
 * first and then looks the source text up. A null string means no answer, and Qt goes on to the
 * next translator or, at the end, to the English source. The table and the context list work
 * together: a new text shows up only if its exact source is a key and the class Qt translates it
 * for is in the list.
 */
#include "ui/widgets/qt_texts_id.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Keyed by Qt's English source text; the same word means the same in every context Qt uses it.
const QHash<QString, QString> &texts()
{
    // Built on the first call and kept for the life of the program. Keys match character for
    // character, including ampersands, dots and line breaks, so "Save" and "&Save" need an entry
    // each, and "Show Details..." is found only with its three dots. Placeholders such as %1 have
    // to stay in the translation, because Qt fills them in after the lookup. The ampersand may
    // move to another letter, as in "Ulan&gi" for "&Redo"; it sets the mnemonic key, so it should
    // not clash with its neighbours in the same menu or dialog.
    static const QHash<QString, QString> table{
        // QPlatformTheme / QGnomeTheme / QDialogButtonBox standard buttons
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("&OK"), QStringLiteral("&OK")},
        {QStringLiteral("Save"), QStringLiteral("Simpan")},
        {QStringLiteral("&Save"), QStringLiteral("&Simpan")},
        {QStringLiteral("Save All"), QStringLiteral("Simpan Semua")},
        {QStringLiteral("Open"), QStringLiteral("Buka")},
        {QStringLiteral("&Open"), QStringLiteral("&Buka")},
        {QStringLiteral("&Yes"), QStringLiteral("&Ya")},
        {QStringLiteral("Yes"), QStringLiteral("Ya")},
        {QStringLiteral("Yes to &All"), QStringLiteral("Ya untuk &Semua")},
        {QStringLiteral("&No"), QStringLiteral("&Tidak")},
        {QStringLiteral("No"), QStringLiteral("Tidak")},
        {QStringLiteral("N&o to All"), QStringLiteral("T&idak untuk Semua")},
        {QStringLiteral("Abort"), QStringLiteral("Hentikan")},
        {QStringLiteral("Retry"), QStringLiteral("Coba Lagi")},
        {QStringLiteral("Ignore"), QStringLiteral("Abaikan")},
        {QStringLiteral("Close"), QStringLiteral("Tutup")},
        {QStringLiteral("&Close"), QStringLiteral("&Tutup")},
        {QStringLiteral("Cancel"), QStringLiteral("Batal")},
        {QStringLiteral("&Cancel"), QStringLiteral("&Batal")},
        {QStringLiteral("Discard"), QStringLiteral("Buang")},
        {QStringLiteral("Close without Saving"), QStringLiteral("Tutup tanpa Menyimpan")},
        {QStringLiteral("Help"), QStringLiteral("Bantuan")},
        {QStringLiteral("Apply"), QStringLiteral("Terapkan")},
        {QStringLiteral("Reset"), QStringLiteral("Atur Ulang")},
        {QStringLiteral("Restore Defaults"), QStringLiteral("Kembalikan Bawaan")},
        // QMessageBox
        {QStringLiteral("Show Details..."), QStringLiteral("Tampilkan Detail\u2026")},
        {QStringLiteral("Hide Details..."), QStringLiteral("Sembunyikan Detail\u2026")},
        // QFileDialog and its model
        {QStringLiteral("&Choose"), QStringLiteral("&Pilih")},
        {QStringLiteral("File &name:"), QStringLiteral("&Nama file:")},
        {QStringLiteral("Folder &name:"), QStringLiteral("&Nama folder:")},
        {QStringLiteral("Files of type:"), QStringLiteral("Jenis file:")},
        {QStringLiteral("Look in:"), QStringLiteral("Lihat di:")},
        {QStringLiteral("Directory:"), QStringLiteral("Folder:")},
        {QStringLiteral("Directories"), QStringLiteral("Folder")},
        {QStringLiteral("All Files (*)"), QStringLiteral("Semua File (*)")},
        {QStringLiteral("Save As"), QStringLiteral("Simpan Sebagai")},
        {QStringLiteral("Find Directory"), QStringLiteral("Cari Folder")},
        {QStringLiteral("Back"), QStringLiteral("Kembali")},
        {QStringLiteral("Forward"), QStringLiteral("Maju")},
        {QStringLiteral("Parent Directory"), QStringLiteral("Folder Induk")},
        {QStringLiteral("Create New Folder"), QStringLiteral("Buat Folder Baru")},
        {QStringLiteral("New Folder"), QStringLiteral("Folder Baru")},
        {QStringLiteral("&New Folder"), QStringLiteral("Folder &Baru")},
        {QStringLiteral("List View"), QStringLiteral("Tampilan Daftar")},
        {QStringLiteral("Detail View"), QStringLiteral("Tampilan Detail")},
        {QStringLiteral("Recent Places"), QStringLiteral("Tempat Terakhir")},
        {QStringLiteral("&Rename"), QStringLiteral("&Ganti Nama")},
        {QStringLiteral("&Delete"), QStringLiteral("&Hapus")},
        {QStringLiteral("Show &hidden files"), QStringLiteral("Tampilkan file &tersembunyi")},
        {QStringLiteral("Name"), QStringLiteral("Nama")},
        {QStringLiteral("Size"), QStringLiteral("Ukuran")},
        {QStringLiteral("Type"), QStringLiteral("Jenis")},
        {QStringLiteral("Kind"), QStringLiteral("Jenis")},
        {QStringLiteral("Date Modified"), QStringLiteral("Tanggal Diubah")},
        {QStringLiteral("My Computer"), QStringLiteral("Komputer")},
        {QStringLiteral("Computer"), QStringLiteral("Komputer")},
        {QStringLiteral("%1 already exists.\nDo you want to replace it?"),
         QStringLiteral("%1 sudah ada.\nTimpa?")},
        {QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given."),
         QStringLiteral("%1\nFile tidak ditemukan.\nPeriksa lagi nama filenya.")},
        {QStringLiteral("%1\nDirectory not found.\nPlease verify the correct directory name was given."),
         QStringLiteral("%1\nFolder tidak ditemukan.\nPeriksa lagi nama foldernya.")},
        {QStringLiteral("Are you sure you want to delete '%1'?"), QStringLiteral("Yakin ingin menghapus '%1'?")},
        // Context menus of line edits and selectable labels
        {QStringLiteral("&Undo"), QStringLiteral("&Urungkan")},
        {QStringLiteral("&Redo"), QStringLiteral("Ulan&gi")},
        {QStringLiteral("Cu&t"), QStringLiteral("Po&tong")},
        {QStringLiteral("&Copy"), QStringLiteral("&Salin")},
        {QStringLiteral("&Paste"), QStringLiteral("T&empel")},
        {QStringLiteral("Delete"), QStringLiteral("Hapus")},
        {QStringLiteral("Select All"), QStringLiteral("Pilih Semua")},
        {QStringLiteral("Copy &Link Location"), QStringLiteral("Salin &Alamat Tautan")},
    };
    return table;
}

// Limits the table to Qt's own classes. Without it a common word such as "Open" or "Name",
// translated by the application under a context of its own, would be replaced as well.
bool qt_context(const char *context)
{
    static const char *const contexts[] = {"QPlatformTheme", "QGnomeTheme", "QDialogButtonBox", "QMessageBox",
                                           "QFileDialog", "QFileSystemModel", "QFileInfoGatherer", "QLineEdit",
                                           "QWidgetTextControl", "QSidebar", "QFileDialogPrivate"};
    if (!context)
        return false;
    // The whole name has to match, and qstrcmp() compares contents, not pointers; that is why
    // QFileDialog and QFileDialogPrivate are both listed.
    for (const char *known : contexts)
        if (qstrcmp(context, known) == 0)
            return true;
    return false;
}

} // namespace

// Disambiguation and count are ignored, so a source text has one translation whatever the number.
QString IndonesianQtTexts::translate(const char *context, const char *source_text, const char *, int) const
{
    if (!qt_context(context) || !source_text)
        return QString();
    // A source text without an entry gives value()'s default, a null QString, so it appears in
    // English rather than blank.
    return texts().value(QString::fromUtf8(source_text));
}

void install_indonesian_qt_texts()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<IndonesianQtTexts *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // The application is the parent and deletes the translator with itself, since
    // installTranslator() takes no ownership. Texts that a widget fetched earlier stay as they are
    // unless it reacts to the LanguageChange event sent here, so this belongs before the first
    // window.
    QCoreApplication::installTranslator(new IndonesianQtTexts(app));
}
