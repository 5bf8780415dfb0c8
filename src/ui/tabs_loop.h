#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The loop page (controls only; the window owns the loop list).
class TabLoop : public QWidget {
    Q_OBJECT
public:
    static const QString MODE_VIDEO;
    static const QString MODE_AUDIO;

    explicit TabLoop(QWidget *parent = nullptr);

    QString current_loop_mode() const;
    // Selects the mode's radio without reaching the window's mode handler.
    void set_loop_mode(const QString &mode);
    void apply_mode_ui();

    QRadioButton *radio_loop_video = nullptr;
    QRadioButton *radio_loop_audio = nullptr;
    QButtonGroup *mode_group = nullptr;
    QPushButton *btn_add_video = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QTableWidget *table = nullptr;
};
