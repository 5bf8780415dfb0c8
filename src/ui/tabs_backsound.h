#pragma once

#include <QWidget>

class QPushButton;
class QTableWidget;

// The background-music page of the joining workspace (controls only).
class TabBacksound : public QWidget {
    Q_OBJECT
public:
    explicit TabBacksound(QWidget *parent = nullptr);

    QPushButton *btn_add = nullptr;
    QPushButton *btn_remove = nullptr;
    QPushButton *btn_clear = nullptr;
    QTableWidget *table = nullptr;

signals:
    void preview_clicked(int row);
};
