#pragma once

#include <QWidget>

// The "CONVERT TO CBR" page; it asks the window to run or cancel a conversion.
class TabCbr : public QWidget {
    Q_OBJECT
public:
    explicit TabCbr(QWidget *parent = nullptr);

signals:
    void request_cbr(const QString &input_path, const QString &output_path, const QString &preset_key,
                     int keyframe_seconds, bool keep_audio);
    void request_cancel();
};
