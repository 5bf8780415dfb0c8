#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The export settings panel; the window keeps it hidden and lends it to the export dialog.
class TabExport : public QWidget {
    Q_OBJECT
public:
    explicit TabExport(QWidget *parent = nullptr);

    void set_encoder_hints(const QStringList &hints);

    QLineEdit *output_name = nullptr;
    QLineEdit *output_dir = nullptr;
    QPushButton *btn_pick_output = nullptr;
    QLineEdit *encoder_info = nullptr;
    QPushButton *btn_detect_encoder = nullptr;
    QLabel *lbl_encoder_hint = nullptr;
};
