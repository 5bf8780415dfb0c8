/*
 * Builds the modal window that announces a release from an UpdateInfo record and offers two ways
 * out. The constructor copies the record and fills the labels and the notes box from that copy, so
 * the caller's record need not outlive the call. One button rejects the dialog; the other goes
 * through _open_download, which hands the address to the desktop's URL handler and then accepts.
 */
#include "ui/dialogs/update_dialog.h"

#include "ui/widgets/app_icon.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The # selectors match the object names set in the constructor; if one is renamed on one side
// alone, that widget silently loses its styling.
const QString UPDATE_DIALOG_STYLE = QStringLiteral(
    "QDialog { background: #f8fafc; }"
    "QLabel#updTitle { color: #4c1d95; font-size: 14pt; font-weight: 800; }"
    "QLabel#updVer { color: #334155; font-size: 10pt; }"
    "QTextEdit { background: #ffffff; border: 1px solid #e2e8f0; border-radius: 8px; color: #1e293b;"
    " font-size: 9.5pt; padding: 8px; }"
    "QPushButton#updDownload { background: #7c3aed; color: #ffffff; border: none; border-radius: 8px;"
    " padding: 10px 16px; font-weight: 700; }"
    "QPushButton#updDownload:hover { background: #8b5cf6; }"
    "QPushButton#updLater { background: #e2e8f0; color: #334155; border: none; border-radius: 8px;"
    " padding: 10px 16px; font-weight: 600; }"
    "QPushButton#updLater:hover { background: #cbd5e1; }");

} // namespace

UpdateAvailableDialog::UpdateAvailableDialog(const UpdateInfo &info, QWidget *parent)
    : QDialog(parent), _info(info)
{
    apply_window_icon(this);
    setWindowTitle(QStringLiteral("Update Tersedia"));
    setModal(true);
    setMinimumWidth(420);
    resize(460, 360);
    setStyleSheet(UPDATE_DIALOG_STYLE);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    lbl_title = new QLabel(QStringLiteral("Update Tersedia!"), this);
    lbl_title->setObjectName(QStringLiteral("updTitle"));
    lbl_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_title);

    // A label would otherwise render a version like "<img src=...>" as rich text.
    lbl_version = new QLabel(this);
    lbl_version->setObjectName(QStringLiteral("updVer"));
    lbl_version->setTextFormat(Qt::PlainText);
    lbl_version->setAlignment(Qt::AlignCenter);
    // Both values go into a single arg() call, which replaces the markers in one pass: a version
    // text that itself contains "%2" stays as it is. Version "1.4" with code 14 reads "Versi baru:
    // v1.4  (kode 14)".
    lbl_version->setText(QStringLiteral("Versi baru: v%1  (kode %2)")
                             .arg(_info.version, QString::number(_info.version_code)));
    layout->addWidget(lbl_version);

    txt_changelog = new QTextEdit(this);
    txt_changelog->setReadOnly(true);
    txt_changelog->setAcceptRichText(false);
    // Trimming first makes notes of nothing but blanks or line breaks count as empty, so they get
    // the stock sentence too.
    const QString notes = _info.changelog.trimmed();
    txt_changelog->setPlainText(notes.isEmpty() ? QStringLiteral("Perbaikan & peningkatan.") : notes);
    layout->addWidget(txt_changelog, 1);

    auto *buttons = new QHBoxLayout;
    btn_later = new QPushButton(QStringLiteral("Nanti"), this);
    btn_later->setObjectName(QStringLiteral("updLater"));
    btn_download = new QPushButton(QStringLiteral("Buka Dashboard Unduhan"), this);
    btn_download->setObjectName(QStringLiteral("updDownload"));
    buttons->addWidget(btn_later);
    buttons->addStretch(1);
    buttons->addWidget(btn_download);
    layout->addLayout(buttons);

    connect(btn_later, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_download, &QPushButton::clicked, this, &UpdateAvailableDialog::_open_download);
}

void UpdateAvailableDialog::_open_download()
{
    // The record may not come from check_update, so the address is vetted again here.
    QDesktopServices::openUrl(QUrl(safe_download_address(_info.download_url)));
    // Ends exec() with Accepted, while btn_later ends it with Rejected, so a caller can tell the
    // two choices apart.
    accept();
}
