#pragma once

#include <QWidget>

// The "📦 Kompres" page; it asks the window to run or cancel a compression.
class TabCompress : public QWidget {
    Q_OBJECT
public:
    explicit TabCompress(QWidget *parent = nullptr);

signals:
    void request_compress(const QString &input_path, const QString &output_path, const QString &profile_key,
                          bool keep_resolution);
    void request_cancel();
};
