#pragma once

#include "core/app/update_check.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

// Announces a newer release: its version, its change notes and a button that opens the
// download page in the default browser. Everything it shows comes from the network, so it is
// shown as plain text only.
class UpdateAvailableDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateAvailableDialog(const UpdateInfo &info, QWidget *parent = nullptr);

    const UpdateInfo &info() const { return _info; }

    QLabel *lbl_title = nullptr;
    QLabel *lbl_version = nullptr;
    QTextEdit *txt_changelog = nullptr;
    QPushButton *btn_later = nullptr;
    QPushButton *btn_download = nullptr;

public slots:
    // Opens the download address (only ever an http or https one) and accepts the dialog.
    void _open_download();

private:
    UpdateInfo _info;
};
